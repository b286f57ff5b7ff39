// The session record reader and the replay player on any text: nothing crashes, every entry
// read writes back as a line that reads as the same entry, every byte string survives
// escaping, and the player answers the same from the record read as a stream as from the
// record held in memory.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "base/session_text.hpp"
#include "sim/session_replay.hpp"
#include "sim/streamed_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RIVO_FUZZ_CHECK(rivo::session::unescape(rivo::session::escape(text)) == text);

    std::istringstream lines(text);
    std::string line;
    std::string error;
    while (std::getline(lines, line)) {
        const auto entry = rivo::session::parse_entry(line, error);
        if (!entry) continue;
        const std::string again = rivo::session::format_entry(*entry);
        const auto back = rivo::session::parse_entry(again, error);
        RIVO_FUZZ_CHECK(back.has_value());
        RIVO_FUZZ_CHECK(back->direction == entry->direction);
        RIVO_FUZZ_CHECK(back->bytes == entry->bytes);
        RIVO_FUZZ_CHECK(std::fabs(back->time_s - entry->time_s) <=
                        1e-6 + std::fabs(entry->time_s) * 1e-15);
    }

    // The record held in memory and the same record read as a stream refuse it alike, or
    // answer every byte alike, looping or not.
    for (const bool loop : {true, false}) {
        std::istringstream in(text);
        std::string held_refusal, streamed_refusal;
        std::optional<rivo::sim::SessionPlayer> held, streamed;
        try {
            held.emplace(rivo::sim::read_session(in, "fuzz"), loop);
        } catch (const std::runtime_error& error) {
            held_refusal = error.what();  // a bad line, refused with its line number
        }
        try {
            streamed.emplace(std::make_unique<rivo::sim::StreamedSession>(
                                 std::make_unique<std::istringstream>(text), "fuzz"),
                             loop);
        } catch (const std::runtime_error& error) {
            streamed_refusal = error.what();
        }
        RIVO_FUZZ_CHECK(held_refusal == streamed_refusal);
        if (!held || !streamed) continue;
        std::string held_complaint, streamed_complaint;
        for (std::size_t i = 0; i < size && i < 4096; ++i) {
            const auto want = held->on_byte(data[i], 0, held_complaint);
            const auto got = streamed->on_byte(data[i], 0, streamed_complaint);
            RIVO_FUZZ_CHECK(held_complaint == streamed_complaint);
            RIVO_FUZZ_CHECK(got.size() == want.size());
            for (std::size_t r = 0; r < got.size(); ++r) {
                RIVO_FUZZ_CHECK(got[r].bytes == want[r].bytes);
                RIVO_FUZZ_CHECK(got[r].at_s == want[r].at_s);
            }
        }
        RIVO_FUZZ_CHECK(held->served() == streamed->served());
    }
    return 0;
}
