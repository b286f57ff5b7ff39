#include "core/key_commands.hpp"

#include <string>

#include "display/echo_area.hpp"
#include "core/number_entry.hpp"
#include "base/text.hpp"
#include "link/command_sender.hpp"

namespace rivo {

KeyAction key_action(Monitor& m) {
    const std::string& key = m.state.last_key;
    if (key == kEscape) end_program(m);
    if (key == "s") {
        speed_entry(m);
        return KeyAction::kSpeedEntry;
    }
    return KeyAction::kNone;
}

void speed_entry(Monitor& m) {
    State& s = m.state;
    Screen& screen = m.host.screen;
    clear_echo_area(m);
    double typed = 0;
    m.flow.step([&] { typed = number_entry(screen, m.host.console, m.host.clock, "SPEED: "); });
    m.flow.step([&] { s.update_interval = to_single(typed); });
    m.flow.step_if([&] { return s.update_interval < 12; },
                   [&] { m.flow.step([&] { s.update_interval = 12; }); });
}

void end_program(Monitor& m) {
    m.host.serial.close();
    m.host.console.restore();
    throw ProgramEnd{0};
}

}  // namespace rivo
