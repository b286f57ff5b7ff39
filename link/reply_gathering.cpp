#include "link/reply_gathering.hpp"

#include <stdexcept>
#include <string>
#include <string_view>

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

void append_to_reply(Monitor& m, unsigned char character) {
    State& s = m.state;
    if (s.reply_buffer.size() >= kReplyBufferLimit) s.reply_buffer.clear();
    if (s.reply_buffer.empty()) m.line_events_at_reply_start = m.line_events;
    s.reply_buffer.push_back(static_cast<char>(character));
}

// A hang-up since the last look is a line event: what comes after it is not the same reply.
void note_hang_ups(Monitor& m) {
    const unsigned long long hang_ups = m.host.serial.hang_ups();
    if (hang_ups == m.hang_ups_seen) return;
    m.line_events += hang_ups - m.hang_ups_seen;
    m.hang_ups_seen = hang_ups;
}

}  // namespace

void gather_character(Monitor& m, unsigned char character) {
    State& s = m.state;
    s.received_character.assign(1, static_cast<char>(character));
    if (character != '\n') {
        m.flow.step_without_check_point([&] { append_to_reply(m, character); });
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
        note_hang_ups(m);
        m.flow.step([&] {
            character = m.host.serial.read();
            read = true;
        });
        if (read) {
            gather_character(m, character);
        } else {
            ++m.line_events;
        }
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
        if (!m.status_report) throw std::logic_error("no status report handling installed");
        m.flow.step([&] { m.status_report(m); });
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
