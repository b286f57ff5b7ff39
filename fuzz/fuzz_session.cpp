// The session record reader and the replay player on any text: nothing crashes, every entry
// read writes back as a line that reads as the same entry, and every byte string survives
// escaping.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "host/session_text.hpp"
#include "sim/session_replay.hpp"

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

    std::istringstream in(text);
    try {
        rivo::sim::SessionPlayer player(rivo::sim::read_session(in, "fuzz"), true);
        std::string complaint;
        for (std::size_t i = 0; i < size && i < 4096; ++i) player.on_byte(data[i], 0, complaint);
    } catch (const std::runtime_error&) {
        // A bad line is refused with its line number; nothing else may escape.
    }
    return 0;
}
