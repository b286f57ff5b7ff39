#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/file_service.hpp"

// The settings file: five fields read front to back with the rules of a hand-edited text file
// (quoted or bare text fields, number fields separated by spaces or commas, carriage-return
// line ends, Ctrl-Z as the end of the file).
namespace rivo {

struct Settings {
    std::string port_name;      // put between "COM" and ":" of the serial device string
    std::string line_speed;     // put after the ":"; the serial line reads it as bits/s
    float update_interval = 0;  // seconds; start-up raises it to its minimum, not the reader
    float character_delay = 0;  // seconds of pause after each transmitted character
    std::string spare_field;    // read so that the file has five fields; never used

    bool operator==(const Settings&) const = default;
};

// The reader looks at no more than this many bytes of a file. Five hand-written fields fit in
// a fraction of it; a file whose fields run past it fails with kSettingsTooLong rather than
// being cut short silently.
inline constexpr std::size_t kSettingsReadLimit = 64 * 1024;

namespace message {
inline constexpr const char* kSettingsTooLong = "Settings file too long";
}  // namespace message

// The five fields of a file whose whole contents are bytes. Fails with "Input past end of
// file" when there are fewer than five, and with "Overflow" when a number field lies beyond
// single precision. Wrong contents are not failures: a number field without a number reads 0.
Settings parse_settings(std::string_view bytes);

// Reads the five fields of the file at path through the host's file service (which opens it,
// reads it and closes it). Fails as the file service does ("File not found",
// "Path/File access error", "Permission denied", ...), as parse_settings does, or with
// kSettingsTooLong. tick runs while a file that is not a regular file waits for its data.
Settings read_settings_file(FileService& files, const std::string& path,
                            const FileService::WaitTick& tick = {});

}  // namespace rivo
