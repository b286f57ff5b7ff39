#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "context/monitor.hpp"
#include "base/failure.hpp"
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

// A failure of start-up with one more line for standard error that a user can act on: which
// file, which line, the likely cause. The message itself is the plain failure's, unchanged.
class HintedFailure : public Failure {
  public:
    HintedFailure(const std::string& message, std::string hint)
        : Failure(message), hint_(std::move(hint)) {}
    const std::string& hint() const { return hint_; }

  private:
    std::string hint_;
};

// The values of the example settings file that is installed beside the manual (port 1).
Settings example_settings();

// Where the port name and the line speed start-up uses came from, for the hint line of a port
// that cannot be opened: "FILE line N", or empty when the command line gave it.
struct SettingsOrigins {
    std::string port_name;
    std::string line_speed;
};

// Start-up's settings: the file read as read_settings_file does, then the fields the command
// line gives put in place of the file's; with given.file_optional a missing file reads as the
// example's values. Fails as read_settings_file does, with a HintedFailure naming the file,
// the line and the likely cause.
Settings read_start_up_settings(FileService& files, const std::string& path,
                                const SettingsFromCommandLine& given,
                                const FileService::WaitTick& tick, SettingsOrigins& origins);

// The hint line for a failure to open the serial line under a port name and line speed from
// the settings ("Bad file name", "Device unavailable"); empty when the settings are not to
// blame or the command line gave both.
std::string port_open_hint(const std::string& failure, const Settings& used,
                           const SettingsOrigins& origins);

}  // namespace rivo
