#include "platform/system/system_files.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/failure.hpp"

namespace rivo {

namespace {

constexpr int kWaitTick_ms = static_cast<int>(FileService::kWaitTick_s * 1000);

// The message for a failed open or read: the ones a user of the program knows for a missing
// or forbidden file, else the host's own text.
std::string file_failure_message(int error) {
    switch (error) {
        case ENOENT:
            return message::kFileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return message::kPathFileAccess;
        default:
            return std::error_code(error, std::generic_category()).message();
    }
}

// Closes the file on every way out of the read, a tick that ends the program included.
class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(descriptor_); }
    int descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

// Waits until the descriptor has data or its writer has gone, ticking meanwhile. A FIFO that
// never had a writer reports neither, so the wait lasts until data comes or a tick throws.
void wait_for_data(int descriptor, const FileService::WaitTick& tick) {
    for (;;) {
        pollfd in{descriptor, POLLIN, 0};
        const int ready = ::poll(&in, 1, kWaitTick_ms);
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) fail(file_failure_message(errno));
        if (tick) tick();
    }
}

// Up to limit bytes from the front of the file; fewer at its end. A regular file is read
// straight through; anything else is read as its data comes.
std::string read_bytes(int descriptor, std::size_t limit, bool regular,
                       const FileService::WaitTick& tick) {
    std::string bytes(limit, '\0');
    std::size_t count = 0;
    while (count < limit) {
        // A FIFO opened without waiting reads as ended until its writer has written: look for
        // data first, so that only a writer that leaves ends the file.
        if (!regular) wait_for_data(descriptor, tick);
        const ssize_t got = ::read(descriptor, bytes.data() + count, limit - count);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            fail(file_failure_message(errno));
        }
        if (got == 0) break;
        count += static_cast<std::size_t>(got);
    }
    bytes.resize(count);
    return bytes;
}

}  // namespace

std::string SystemFiles::read_front(const std::string& path, std::size_t limit,
                                    const WaitTick& tick) {
    // The system call would stop the name at a byte 0 and open some other file.
    if (path.find('\0') != std::string::npos) fail(message::kBadFileName);
    int descriptor = -1;
    do {
        // Without O_NONBLOCK, opening a FIFO waits for a writer inside open(), where nothing
        // can end the wait.
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) fail(file_failure_message(errno));
    const OpenFile file(descriptor);

    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0) fail(file_failure_message(errno));
    if (S_ISDIR(info.st_mode)) fail(message::kPathFileAccess);

    // A shared lock is refused only while another program holds the file exclusively. Other
    // lock errors (a file system without locks) mean nobody can hold it, so reading goes on.
    if (::flock(file.descriptor(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        fail(message::kPermissionDenied);
    }
    return read_bytes(file.descriptor(), limit, S_ISREG(info.st_mode), tick);
}

}  // namespace rivo
