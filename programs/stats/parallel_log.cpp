#include "programs/stats/parallel_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace rivo::stats {

namespace {

// The file open for reading, a window of its bytes mapped at a time: what has been read is
// given back, so the file's pages never add up in this process's memory however long it is.
class WindowedFile {
  public:
    WindowedFile(const std::string& path, long long smallest_bytes) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat about {};
        if (::fstat(fd_, &about) != 0 || !S_ISREG(about.st_mode) ||
            about.st_size < smallest_bytes || about.st_size <= 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<std::size_t>(about.st_size);
    }
    ~WindowedFile() {
        unmap();
        if (fd_ >= 0) ::close(fd_);
    }
    WindowedFile(const WindowedFile&) = delete;
    WindowedFile& operator=(const WindowedFile&) = delete;

    bool open() const { return fd_ >= 0; }
    std::size_t size() const { return size_; }
    // The bytes from `from` to at most `from + length`, mapped until the next call; empty when
    // they cannot be mapped.
    std::string_view map(std::size_t from, std::size_t length) {
        unmap();
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t start = from / page * page;
        const std::size_t to = std::min(size_, from + length);
        if (to <= from) return {};
        void* at =
            ::mmap(nullptr, to - start, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(start));
        if (at == MAP_FAILED) return {};
        ::madvise(at, to - start, MADV_SEQUENTIAL);
        mapped_ = static_cast<const char*>(at);
        mapped_size_ = to - start;
        return {mapped_ + (from - start), to - from};
    }

  private:
    void unmap() {
        if (mapped_) ::munmap(const_cast<char*>(mapped_), mapped_size_);
        mapped_ = nullptr;
    }
    int fd_ = -1;
    std::size_t size_ = 0;
    const char* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
};

// One stretch of whole lines, read on a thread: its own reader and reports, on cache lines of
// their own (threads counting lines or pushing reports beside each other would keep taking the
// line from each other).
struct alignas(64) Stretch {
    std::string_view bytes;
    std::optional<analysis::LogReader> reader;
    std::vector<analysis::LoggedReport> reports;
};

// A window's stretches: more than there are threads, handed out as threads come free, so that
// a thread slowed by the machine does not hold up the window.
constexpr std::size_t kStretchesPerWorker = 4;

// Cuts bytes (whole lines) into up to `count` stretches at line ends.
void cut(std::string_view bytes, std::size_t count, std::vector<Stretch>& stretches) {
    if (stretches.size() < count) stretches = std::vector<Stretch>(count);
    for (Stretch& s : stretches) s.bytes = {};
    for (std::size_t part = 0, from = 0; part < count && from < bytes.size(); ++part) {
        const std::size_t target = std::max(bytes.size() * (part + 1) / count, from + 1);
        const std::size_t line_end =
            part + 1 == count ? std::string_view::npos : bytes.find('\n', target - 1);
        const std::size_t to = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
        stretches[part].bytes = bytes.substr(from, to - from);
        from = to;
    }
}

// Reads every stretch of a window on `workers` threads of their own, while this thread runs
// `meanwhile` (handing on the window before's reports). What either throws (no memory for
// the reports, or more reports than allowed) is thrown here once all have ended.
template <typename Meanwhile>
void read_stretches(std::vector<Stretch>& stretches, const std::string& path,
                    std::string_view header, unsigned workers, const Meanwhile& meanwhile) {
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> thrown(workers + 1);
    const auto work = [&](std::size_t t) {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < stretches.size();) {
                Stretch& s = stretches[i];
                s.reports.clear();
                s.reader.reset();
                if (s.bytes.empty()) continue;
                // Rows are some 120 bytes: room for them all at once.
                s.reports.reserve(s.bytes.size() / 100 + 1);
                s.reader.emplace([&s](const analysis::LoggedReport& r) { s.reports.push_back(r); });
                s.reader->begin_file(path);
                s.reader->feed_line(header);
                s.reader->feed(s.bytes);
                s.reader->end_file();
            }
        } catch (...) {
            thrown[t] = std::current_exception();
            next = stretches.size();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work, t);
    try {
        meanwhile();
    } catch (...) {
        thrown[workers] = std::current_exception();
    }
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

// False when a stretch held a header row of its own: the columns may change part of the way
// through, and the window is read again in order.
bool under_one_header(const std::vector<Stretch>& stretches) {
    for (const Stretch& s : stretches) {
        if (s.reader && s.reader->header_rows() > 1) return false;
    }
    return true;
}

// Hands a window's reports on to the reader, in order, with the stretches' counts.
void take_in(std::vector<Stretch>& stretches, analysis::LogReader& reader) {
    long long lines = reader.lines_read();
    for (Stretch& s : stretches) {
        if (!s.reader) continue;
        reader.take_in(*s.reader, lines, s.reports);
        lines += s.reader->lines_read() - 1;
        s.reader.reset();
    }
}

}  // namespace

bool read_log_in_parallel(const std::string& path, analysis::LogReader& reader, unsigned workers,
                          long long smallest_bytes, std::size_t window_bytes) {
    WindowedFile file(path, smallest_bytes);
    if (!file.open()) return false;
    const std::string_view start = file.map(0, window_bytes);
    if (start.empty()) return false;
    if (start.size() >= 2 && start[0] == '\x1f' && start[1] == '\x8b') return false;  // gzip

    // The first line alone, in order: the header row every stretch is read under. One longer
    // than a window is no header of ours; the file is then read in order.
    std::size_t at = 0;
    std::string header;
    bool in_order = workers < 2;
    if (const std::size_t first_end = start.find('\n'); first_end != std::string_view::npos) {
        header = start.substr(0, first_end);
        reader.feed(start.substr(0, first_end + 1));
        at = first_end + 1;
        if (reader.refused()) return true;
        in_order = in_order || !reader.began_with_header();
    } else {
        in_order = true;
    }
    // A window at a time, cut at its last line end: what was read is unmapped before the next.
    // While a window is read on the threads, this one hands on the window before's reports:
    // two windows' reports at most are held.
    std::vector<Stretch> reading, read;
    bool read_waits = false;
    const auto hand_on_read = [&] {
        if (read_waits) take_in(read, reader);
        read_waits = false;
    };
    while (at < file.size()) {
        const std::string_view window =
            file.map(at, in_order ? window_bytes : window_bytes * workers);
        if (window.empty()) throw std::bad_alloc();  // the file could be mapped, its window not
        std::size_t usable = window.size();
        if (!in_order && at + usable < file.size()) {
            const std::size_t last_end = window.rfind('\n');
            if (last_end == std::string_view::npos) {
                in_order = true;  // a line longer than the window: the rest in order
            } else {
                usable = last_end + 1;
            }
        }
        const std::string_view bytes = window.substr(0, usable);
        if (!in_order) {
            cut(bytes, workers * kStretchesPerWorker, reading);
            read_stretches(reading, path, header, workers, hand_on_read);
            if (under_one_header(reading)) {
                std::swap(reading, read);
                read_waits = true;
            } else {
                in_order = true;
            }
        }
        if (in_order) {
            hand_on_read();
            reader.feed(bytes);
            if (reader.refused()) return true;
        }
        at += bytes.size();
    }
    hand_on_read();
    return true;
}

}  // namespace rivo::stats
