// The settings file reader on any bytes: it either reads five fields or fails with one of its
// own messages, and the bytes it must pass over (zeros, anything after Ctrl-Z) change nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings_file.hpp"
#include "fuzz/fuzz_check.hpp"
#include "base/failure.hpp"

namespace {

// The fields read, or the failure's message.
struct Outcome {
    std::optional<rivo::Settings> settings;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

Outcome read(std::string_view bytes) {
    try {
        return {rivo::parse_settings(bytes), {}};
    } catch (const rivo::Failure& failure) {
        return {std::nullopt, failure.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Outcome outcome = read(bytes);
    if (outcome.settings) {
        const rivo::Settings& settings = *outcome.settings;
        RIVO_FUZZ_CHECK(std::isfinite(settings.update_interval));
        RIVO_FUZZ_CHECK(std::isfinite(settings.character_delay));
        const std::size_t text_size =
            settings.port_name.size() + settings.line_speed.size() + settings.spare_field.size();
        RIVO_FUZZ_CHECK(text_size <= size);
        for (const std::string* field :
             {&settings.port_name, &settings.line_speed, &settings.spare_field}) {
            RIVO_FUZZ_CHECK(field->find('\0') == std::string::npos);
            RIVO_FUZZ_CHECK(field->find('\x1a') == std::string::npos);
        }
    } else {
        RIVO_FUZZ_CHECK(outcome.failure == rivo::message::kInputPastEnd ||
                        outcome.failure == rivo::message::kOverflow);
    }

    std::string without_zeros;
    for (const char c : bytes) {
        if (c != '\0') without_zeros.push_back(c);
    }
    RIVO_FUZZ_CHECK(read(without_zeros) == outcome);
    RIVO_FUZZ_CHECK(read(bytes + '\x1a' + bytes) == outcome);
    return 0;
}
