#include "tests/support/scripted_receiver.hpp"

#include <algorithm>

namespace rivo::testing {

ScriptedReceiver::ScriptedReceiver(FakeSerialLine& line, FakeClock& clock, double byte_time_s)
    : line_(line), clock_(clock), byte_time_s_(byte_time_s) {
    answer_ = [](const std::string& command) -> std::string {
        if (command == "*CLS") return "";
        if (command == ":DIAG:ROSC:EFC:ABS?") return "+1234\r\n";
        return kErrorAnswer;
    };
    line_.set_peer([this](unsigned char byte) { on_byte(byte); });
}

void ScriptedReceiver::send(const std::string& bytes) {
    // Bytes leave one after the other at the line's byte rate.
    const double start = std::max(line_free_at_, clock_.now());
    line_.arrive_paced(bytes, byte_time_s_, start);
    line_free_at_ = start + byte_time_s_ * static_cast<double>(bytes.size());
}

void ScriptedReceiver::on_byte(unsigned char byte) {
    if (silent_) return;
    if (byte == '\n') return;
    if (byte != '\r') {
        command_.push_back(static_cast<char>(byte));
        send(std::string(1, static_cast<char>(byte)));
        return;
    }
    commands_.push_back(command_);
    const std::string answer = answer_(command_);
    command_.clear();
    if (answer == kErrorAnswer) {
        send("\r\nE-113>");
    } else {
        send("\r\n" + answer + "scpi>");
    }
}

}  // namespace rivo::testing
