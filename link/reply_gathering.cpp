#include "link/reply_gathering.hpp"

#include <string>
#include <string_view>

#include "display/status_update.hpp"
#include "base/text.hpp"
#include "host/trace.hpp"
#include "receiver/commands.hpp"

namespace rivo {

namespace {

// Dispatch, buffer emptying and colour reset, done for either prompt. The test and the first two
// steps of dispatch run without check points in between: a poll there would flip the query
// toggle after the answer was complete and route it to the wrong branch.
void dispatch_if_prompt(Monitor& m, std::string_view prompt) {
    State& s = m.state;
    bool found = false;
    m.flow.step_without_check_point([&] { found = contains(s.reply_buffer, prompt); });
    if (!found) return;
    reply_dispatch(m);
    m.flow.step([&] { s.reply_buffer.clear(); });
    m.flow.step([&] { m.host.screen.set_colour(15); });
}

void append_to_reply(State& s, unsigned char character) {
    if (s.reply_buffer.size() >= kReplyBufferLimit) s.reply_buffer.clear();
    s.reply_buffer.push_back(static_cast<char>(character));
}

}  // namespace

void gather_character(Monitor& m, unsigned char character) {
    State& s = m.state;
    s.received_character.assign(1, static_cast<char>(character));
    if (character != '\n') {
        m.flow.step_without_check_point([&] { append_to_reply(s, character); });
        return;
    }
    dispatch_if_prompt(m, receiver::kPrompt);
    dispatch_if_prompt(m, receiver::kErrorPrompt);
}

void gather_replies(Monitor& m) {
    while (m.flow.loop_test([&] { return m.host.serial.bytes_waiting() > 0; })) {
        // A failed read (overflow, line error) takes no byte and leaves nothing to append: the
        // previous character is not stored a second time.
        bool read = false;
        unsigned char character = 0;
        m.flow.step([&] {
            character = m.host.serial.read();
            read = true;
        });
        if (read) gather_character(m, character);
    }
}

void reply_dispatch(Monitor& m) {
    State& s = m.state;
    bool discard = false;
    m.flow.step_without_check_point(
        [&] { discard = contains(s.reply_buffer, receiver::kDiscardMark); });
    if (discard) {
        m.flow.step([&] { s.reply_buffer.clear(); });
        return;
    }
    m.flow.step_without_check_point([&] { s.reply_complete = 0; });
    bool status_answer = true;
    m.flow.step([&] { status_answer = s.query_toggle == 1; });
    if (status_answer) {
        RIVO_TRACE_MARK("status reply dispatched");
        m.flow.step([&] { status_update(m); });
        return;
    }
    m.flow.step([&] {
        s.efc_text =
            slice(s.reply_buffer, receiver::kEfcAnswer.position, receiver::kEfcAnswer.length);
    });
    m.flow.step([&] { s.reply_complete = 1; });
    m.flow.step([&] { s.reply_buffer.clear(); });
}

}  // namespace rivo
