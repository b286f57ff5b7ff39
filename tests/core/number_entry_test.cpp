/*
 * Tests the typed entry of a number in two layers. accept_number_line judges a finished line, and
 * number_entry prompts, echoes keys and asks again until a line is accepted. The fixture queues
 * keys in a fake console, lets waiting pass on a fake clock and reads the outcome from the
 * screen's cells and cursor. number_entry returns only after an accepted line, so keys must be
 * queued before the call or typed by the poll hook.
 */
#include "core/number_entry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/failure.hpp"
#include "screen/screen.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_console.hpp"

namespace rivo {
namespace {

using testing::FakeClock;
using testing::FakeConsole;

struct LineCase {
    std::string line;
    std::optional<double> expected;
};

// An empty or blank line counts as 0, but a sign or a point without digits is refused. A number
// beyond single precision is refused as well, so the person is asked again instead of meeting an
// overflow failure.
TEST(NumberLine, AcceptsOneNumberWithOnlyBlanksAfterIt) {
    const std::vector<LineCase> cases = {
        {"30", 30},
        {"5", 5},
        {"", 0},
        {"   ", 0},
        {"1 5", 15},
        {" 12  ", 12},
        {"2.5E1", 25},
        {"&H1F", 31},
        {"12abc", std::nullopt},
        {"1,2", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        EXPECT_EQ(accept_number_line(c.line), c.expected);
    }
}

TEST(NumberLine, GivesTheValueRoundedToSinglePrecision) {
    // The result is a double that holds the single nearest to 0.1, so it does not equal the double
    // 0.1.
    EXPECT_EQ(accept_number_line("0.1"), static_cast<double>(0.1f));
}

// The SPEED entry's setting: prompt at row 21, column 60, in colour 7.
class NumberEntryTest : public ::testing::Test {
  protected:
    NumberEntryTest() {
        screen.locate(21, 60);
        screen.set_colour(7);
        // Nothing ever waits forever here: a script that runs out of keys closes the window.
        console.set_poll_hook([this] {
            // Only polls with no keys left are counted. The close request makes number_entry throw
            // ProgramEnd, so an entry that never finishes fails its test instead of hanging.
            if (console.keys_left() == 0 && ++idle_polls > 1000) console.request_close();
        });
    }

    // Each string is one key press. The entry starts wherever the cursor stands, so a second call
    // in the same test needs a new locate first.
    double enter(const std::vector<std::string>& keys, std::string_view prompt = "SPEED: ") {
        for (const std::string& key : keys) console.type(key);
        return number_entry(screen, console, clock, prompt);
    }

    // Rows and columns count from 1 as on the screen; only the column is turned into a string
    // index here.
    std::string text_at(int row, int column, int length) const {
        return screen.row_text(row).substr(static_cast<std::size_t>(column - 1),
                                           static_cast<std::size_t>(length));
    }

    Screen screen;
    FakeConsole console;
    FakeClock clock;
    int idle_polls = 0;
};

TEST_F(NumberEntryTest, EchoesTheTypedLineAfterThePromptAndEndsAtTheStartOfTheNextRow) {
    EXPECT_EQ(enter({"3", "0", "\r"}), 30);
    // The entry adds "? " to the prompt's seven characters, so typed text starts at column 60 + 9
    // = 69.
    EXPECT_EQ(text_at(21, 60, 12), "SPEED: ? 30 ");
    EXPECT_EQ(screen.cell_colour(21, 69), 7);
    EXPECT_EQ(screen.cursor_row(), 22);
    EXPECT_EQ(screen.cursor_column(), 1);
}

// The whole line is refused, not cut down to its 12, and the new prompt starts at column 1 and not
// at 60.
TEST_F(NumberEntryTest, RefusedLinePrintsRedoFromStartAndAsksAgainOnTheRowAfter) {
    EXPECT_EQ(enter({"1", "2", "a", "b", "c", "\r", "5", "\r"}), 5);
    EXPECT_EQ(text_at(21, 60, 14), "SPEED: ? 12abc");
    EXPECT_EQ(text_at(22, 1, 16), "Redo from start ");
    EXPECT_EQ(text_at(23, 1, 11), "SPEED: ? 5 ");
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(NumberEntryTest, BackspaceRemovesTheLastCharacterFromLineAndScreen) {
    EXPECT_EQ(enter({"3", "4", "\b", "0", "\r"}), 30);
    EXPECT_EQ(text_at(21, 69, 3), "30 ");

    screen.locate(21, 60);
    EXPECT_EQ(enter({"7", "7", "\b", "\b", "\b", "\r"}), 0);  // one Backspace too many
    EXPECT_EQ(text_at(21, 69, 2), "  ");
}

TEST_F(NumberEntryTest, EscClearsTheLineAndDoesNotEndTheEntry) {
    EXPECT_EQ(enter({"9", "9", "9", "\x1b", "4", "2", "\r"}), 42);
    EXPECT_EQ(text_at(21, 60, 12), "SPEED: ? 42 ");
    EXPECT_FALSE(console.close_requested());
}

// Ten characters are kept of the twelve typed. Extended keys are two bytes that begin with a zero,
// so their strings need an explicit length.
TEST_F(NumberEntryTest, IgnoresExtendedKeysAndCharactersBeyondTheLongestLine) {
    std::vector<std::string> keys = {std::string("\0H", 2), std::string("\0;", 2)};
    for (int i = 0; i < 12; ++i) keys.push_back("1");
    keys.push_back("\r");
    EXPECT_EQ(enter(keys), static_cast<double>(1111111111.0f));
    EXPECT_EQ(text_at(21, 69, 12), "1111111111  ");
}

TEST_F(NumberEntryTest, BackspaceFollowsAnEchoThatWrappedAndScrolledAtTheBottomRow) {
    // Prompt in columns 70-78 of the last row: "1" and "2" fill 79-80, "3" scrolls the window.
    screen.locate(kTextWindowRows, 70);
    EXPECT_EQ(enter({"1", "2", "3", "\b", "\b", "\b", "8", "\r"}), 8);
    // The scroll has moved the prompt's row up by one. Backspace has to follow it there, or it
    // would erase cells in the wrong row.
    EXPECT_EQ(text_at(kTextWindowRows - 1, 70, 11), "SPEED: ? 8 ");
    EXPECT_EQ(text_at(kTextWindowRows, 1, 1), " ");
}

TEST_F(NumberEntryTest, WaitsInFakeTimeAndPresentsTheScreenUntilAKeyComes) {
    // This replaces the fixture's hook, and with it the guard that closes the window. The keys
    // come at the fiftieth poll, so 49 polls find nothing.
    console.set_poll_hook([this] {
        if (++idle_polls == 50) console.type_text("20\r");
    });
    EXPECT_EQ(number_entry(screen, console, clock, "SPEED: "), 20);
    // Waiting must move the clock between polls; without that the time would stay where it began.
    EXPECT_GT(clock.now(), 0.1);
    EXPECT_GE(console.presents(), 49);
}

TEST_F(NumberEntryTest, ClosingTheWindowEndsTheProgramWithStatusZero) {
    // The half-typed "4" is given up: a close request leaves by an exception, not by a return
    // value.
    console.type("4");
    console.request_close();
    try {
        number_entry(screen, console, clock, "SPEED: ");
        FAIL() << "the entry returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
}

}  // namespace
}  // namespace rivo
