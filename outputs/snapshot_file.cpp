#include "outputs/snapshot_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "base/priority_lines.hpp"

namespace rivo::outputs {

namespace {

// "dir/name.png" -> "dir/.name.png.tmp": the same folder (a rename never crosses file
// systems), hidden from listings and globs of *.png.
std::string temporary_path_for(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name_at) + "." + path.substr(name_at) + ".tmp";
}

[[noreturn]] void fail(const std::string& path, int cause) {
    throw std::runtime_error("cannot write snapshot " + path + ": " + std::strerror(cause));
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A new temporary file of this call's own: whatever stands at its path goes first (a stale
// one left by a crash, or a link someone planted in a shared folder), and the open neither
// follows a link nor takes a file that came back meanwhile, so the picture can only land in
// the file made here and never in one a link points to.
int open_temporary(const std::string& temporary_path) {
    ::unlink(temporary_path.c_str());
    return ::open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0644);
}

}  // namespace

SnapshotFile::SnapshotFile(std::string path, std::ostream& errors)
    : path_(std::move(path)), temporary_path_(temporary_path_for(path_)), errors_(errors) {}

void SnapshotFile::check_writable() const {
    // A folder where the file should be takes the temporary file but never the rename over it.
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) fail(path_, EISDIR);
    Descriptor file(open_temporary(temporary_path_));
    if (file.get() < 0) fail(path_, errno);
    ::unlink(temporary_path_.c_str());
}

void SnapshotFile::replace(std::string_view bytes) const {
    Descriptor file(open_temporary(temporary_path_));
    if (file.get() < 0) fail(path_, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int cause = wrote < 0 ? errno : ENOSPC;
            ::unlink(temporary_path_.c_str());
            fail(path_, cause);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // close() is where a full or failing disk may first say so.
    if (::close(file.release()) != 0) {
        const int cause = errno;
        ::unlink(temporary_path_.c_str());
        fail(path_, cause);
    }
    if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary_path_.c_str());
        fail(path_, cause);
    }
}

bool SnapshotFile::write(std::string_view bytes) {
    try {
        replace(bytes);
    } catch (const std::runtime_error& failure) {
        if (failed_++ == 0) {
            errors_ << Priority::err << "rivo-monitor: " << failure.what()
                    << " (the monitor goes on; snapshots are tried again with each report)\n";
        }
        return false;
    }
    if (failed_ > 0) {
        errors_ << Priority::notice << "rivo-monitor: snapshot " << path_ << " written again; "
                << failed_ << (failed_ == 1 ? " snapshot was" : " snapshots were") << " missed\n";
        failed_ = 0;
    }
    return true;
}

}  // namespace rivo::outputs
