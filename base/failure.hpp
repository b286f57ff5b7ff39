#pragma once

#include <stdexcept>
#include <string>

namespace rivo {

// The one failure type of the program. It carries the host's message text ("Overflow",
// "Illegal function call", "Communication-buffer overflow", ...). Before error recovery is
// installed a failure ends the program with the fatal report; afterwards it abandons the step
// in which it happened. Nothing but the step runner and start-up catches it.
class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// The host's messages, spelled once.
namespace message {
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kBufferOverflow = "Communication-buffer overflow";
inline constexpr const char* kDeviceIoError = "Device I/O error";
inline constexpr const char* kDeviceUnavailable = "Device unavailable";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kPathFileAccess = "Path/File access error";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kStringTooLong = "String too long";
inline constexpr const char* kNoDisplay = "No display";  // no screen to open the window on
}  // namespace message

[[noreturn]] inline void fail(const std::string& message) {
    throw Failure(message);
}

}  // namespace rivo

namespace rivo {

// Thrown to leave the program from wherever it is (ESC, the window closed, the end of the
// fatal report). It is not a failure: recovery never catches it, the program's runner does.
struct ProgramEnd {
    int status = 0;
};

}  // namespace rivo
