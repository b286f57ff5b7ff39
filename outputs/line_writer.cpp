#include "outputs/line_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/priority_lines.hpp"
#include "outputs/reopen_signal.hpp"

namespace rivo::outputs {

namespace {
constexpr const char* kStandardOutput = "-";
// How often the open of a FIFO without a reader is tried again at start.
constexpr long kReaderPoll_ns = 50'000'000;

std::string reason_text(int error) {
    return std::strerror(error);
}

// Whether the regular file `info` describes (open for writing only, at path) ends inside a
// line: the last write of a run that was killed or lost its power part of the way through.
bool ends_inside_a_line(const std::string& path, const struct stat& info) {
    if (info.st_size == 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;  // not readable by us: take it as whole
    struct stat same {};
    char last = '\n';
    if (fstat(fd, &same) == 0 && same.st_dev == info.st_dev && same.st_ino == info.st_ino &&
        ::pread(fd, &last, 1, info.st_size - 1) != 1) {
        last = '\n';
    }
    ::close(fd);
    return last != '\n';
}
}  // namespace

LineWriter::LineWriter(std::string path, std::string what, std::ostream& errors,
                       const StopCheck& stop_requested)
    : path_(std::move(path)), what_(std::move(what)), errors_(errors) {
    hangups_seen_ = hangups_seen();
    if (path_ == kStandardOutput) {
        standard_output_ = true;
        fd_ = STDOUT_FILENO;
        struct stat info {};
        const bool known = fstat(fd_, &info) == 0;
        pipe_ = known && S_ISFIFO(info.st_mode);
        regular_ = known && S_ISREG(info.st_mode);  // `--log - >rivo.csv`: cut back too
        header_due_ = true;
        return;
    }
    if (open_file()) return;
    if (errno == ENXIO) {
        wait_for_reader(stop_requested);
        return;
    }
    throw std::runtime_error("cannot open the " + what_ + " " + path_ + ": " + reason_text(errno));
}

LineWriter::~LineWriter() {
    if (fd_ >= 0 && !standard_output_) ::close(fd_);
}

std::string LineWriter::shown_name() const {
    return standard_output_ ? "on standard output" : path_;
}

// At start a FIFO's open waits for its reader, as opening one for writing does anywhere; but
// a blocking open() is restarted after a signal and never looks at the stop flag, so the open
// is tried again without waiting instead, and a stop ends the wait.
void LineWriter::wait_for_reader(const StopCheck& stop_requested) {
    errors_ << Priority::notice << "rivo-monitor: the " << what_ << " " << path_
            << " is a FIFO with no reader; waiting for one" << std::endl;
    const auto stop = [&] {
        if (stop_requested && stop_requested()) {
            throw StoppedWhileOpening("stopped while waiting for a reader of the " + what_ + " " +
                                      path_);
        }
    };
    for (;;) {
        stop();
        // A signal ends the pause at once: nanosleep() is never restarted.
        const timespec pause{0, kReaderPoll_ns};
        ::nanosleep(&pause, nullptr);
        stop();
        if (open_file()) return;
        if (errno != ENXIO) {
            throw std::runtime_error("cannot open the " + what_ + " " + path_ + ": " +
                                     reason_text(errno));
        }
    }
}

// Never waits: a FIFO without a reader fails (ENXIO) instead of holding up the caller until
// one comes. The descriptor is left blocking; write_all_without_waiting() says when not.
bool LineWriter::open_file() {
    const int fd = ::open(path_.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    take_descriptor(fd);
    return true;
}

void LineWriter::take_descriptor(int fd) {
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    regular_ = known && S_ISREG(info.st_mode);
    pipe_ = known && S_ISFIFO(info.st_mode);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    header_due_ = !regular_ || info.st_size == 0;
    // What a run before this one left of a line is closed off, so that it cannot swallow the
    // first record of this one.
    cut_line_ = regular_ && ends_inside_a_line(path_, info);
    written_to_ = regular_ ? info.st_size : -1;
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// Whether the path still leads to the file being written. Only a missing path counts as
// gone: one we may not look at (its folder's permissions changed) is taken as unchanged.
bool LineWriter::path_names_open_file() const {
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) return !(errno == ENOENT || errno == ENOTDIR);
    return named.st_dev == device_ && named.st_ino == inode_;
}

// Before each record: the reopen a SIGHUP asked for, or the one a removed or replaced file
// needs, or the retry of a reopen that failed. False when there is nowhere to write the
// record (counted as lost).
bool LineWriter::reopen_when_due() {
    if (hangups_seen() != hangups_seen_) {
        hangups_seen_ = hangups_seen();
        if (!open_file()) {
            const std::string reason = reason_text(errno);
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            note_failure("reopening it: " + reason);
            return false;
        }
        return true;
    }
    if (fd_ >= 0 && regular_ && !path_names_open_file()) {
        // Records written on into a file no path leads to would be lost without a word.
        if (!open_file()) {
            const std::string reason = reason_text(errno);
            ::close(fd_);
            fd_ = -1;
            note_failure("it was removed or replaced; reopening it: " + reason);
            return false;
        }
        if (!failing_) {
            errors_ << Priority::warning << "rivo-monitor: the " << what_ << " " << path_
                    << " was removed or replaced; going on in a new file there" << std::endl;
        }
        return true;
    }
    if (fd_ < 0 && !open_file()) {
        // The last reopen failed: tried once more for every record until it works.
        note_failure("reopening it: " + reason_text(errno));
        return false;
    }
    return true;
}

// A regular file shorter than where the last record ended was cut under the writer (copied
// away and truncated): what it holds now is a new file's start, so the header is due again.
void LineWriter::notice_truncation() {
    if (!regular_ || written_to_ <= 0) return;
    struct stat info {};
    if (fstat(fd_, &info) != 0 || info.st_size >= written_to_) return;
    header_due_ = true;
    cut_line_ = info.st_size > 0 && ends_inside_a_line(path_, info);
    written_to_ = info.st_size;
}

void LineWriter::set_header(std::string line) {
    header_ = std::move(line);
}

bool LineWriter::write_all(std::string_view bytes) {
    std::size_t done = 0;
    off_t start = -1;  // where the record begins in a regular file
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            if (done == 0 && regular_) start = ::lseek(fd_, 0, SEEK_CUR) - n;
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n == 0 ? ENOSPC : errno;
        // Part of the record stands in the file: a regular file is cut back to where the
        // record began, so that no reader ever finds half of it; where that cannot be done
        // (a pipe), the next record starts on a new line.
        if (done > 0) {
            // Standard output may be a file not opened for appending: its offset goes back too.
            if (start >= 0 && ::ftruncate(fd_, start) == 0) {
                ::lseek(fd_, start, SEEK_SET);
            } else {
                cut_line_ = true;
            }
        }
        errno = error;
        return false;
    }
    return true;
}

// A pipe or FIFO whose reader stops must not stop the monitor: a full pipe loses the record
// instead (records up to the pipe's atomic size still go out whole or not at all). The open
// file is non-blocking only while a record is written: standard output's is often standard
// error's as well (2>&1 |), and an error message on a full pipe must wait for room, not fail
// and leave the error stream failed for good.
bool LineWriter::write_all_without_waiting(std::string_view bytes) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return write_all(bytes);
    const bool written = write_all(bytes);
    const int error = errno;
    fcntl(fd_, F_SETFL, flags);
    errno = error;
    return written;
}

void LineWriter::note_failure(const std::string& reason) {
    ++lost_;
    if (failing_) return;
    failing_ = true;
    errors_ << Priority::err << "rivo-monitor: cannot write the " << what_ << " " << shown_name()
            << " (" << reason << "); counting what is lost until it works again" << std::endl;
}

void LineWriter::write(std::string_view lines) {
    if (!standard_output_ && !reopen_when_due()) return;
    notice_truncation();
    std::string record;
    if (cut_line_) record.push_back('\n');
    if (header_due_ && !header_.empty()) record += header_ + "\n";
    record += lines;
    if (!(pipe_ ? write_all_without_waiting(record) : write_all(record))) {
        note_failure(reason_text(errno));
        return;
    }
    header_due_ = false;
    cut_line_ = false;
    if (regular_) written_to_ = ::lseek(fd_, 0, SEEK_CUR);
    if (failing_) {
        failing_ = false;
        errors_ << Priority::notice << "rivo-monitor: the " << what_ << " " << shown_name()
                << " is written again; " << lost_ << (lost_ == 1 ? " record was" : " records were")
                << " lost" << std::endl;
        lost_ = 0;
    }
}

}  // namespace rivo::outputs
