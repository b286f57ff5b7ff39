#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace rivo {

// Reading a text file by name, the one file service the monitor needs of its host. The real
// service reads the file system (platform/system/system_files); tests hold their files in memory.
class FileService {
  public:
    // How often, at the least, a read that waits for data calls its wait tick.
    static constexpr double kWaitTick_s = 0.1;
    // Called while a read waits for data that has not come yet; it may end the wait by
    // throwing (the monitor does when the user asks it to stop).
    using WaitTick = std::function<void()>;

    virtual ~FileService() = default;

    // Opens the file named path for reading, takes up to limit bytes from its front (fewer at
    // its end) and closes it again. A file that is not a regular file (a pipe from a program,
    // a FIFO, a device) is read only as its data comes: the read waits for it, calling tick at
    // least every kWaitTick_s, and ends at the file's end. Fails with "Bad file name" for a
    // name holding a byte 0, "File not found", "Path/File access error" (no read permission,
    // a directory), "Permission denied" (another program holds an exclusive lock on it), or
    // the host's own text for any other error.
    virtual std::string read_front(const std::string& path, std::size_t limit,
                                   const WaitTick& tick) = 0;
};

}  // namespace rivo
