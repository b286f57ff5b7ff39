#include "programs/stats/parallel_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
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

// Runs job(i) for i = 0 .. count - 1, each on a thread of its own but the first; what a job
// throws (no memory for its reports) is thrown here once all have ended.
template <typename Job>
void on_threads(std::size_t count, Job job) {
    std::vector<std::exception_ptr> thrown(count);
    const auto guarded = [&](std::size_t i) {
        try {
            job(i);
        } catch (...) {
            thrown[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) threads.emplace_back(guarded, i);
    guarded(0);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : thrown)
        if (e) std::rethrow_exception(e);
}

// One stretch of whole lines read on each thread; false when a stretch held a header row of
// its own (the columns may change part of the way through), having taken nothing in.
// `reports`: each thread's, kept from window to window (their pages are touched once).
bool read_stretches(std::string_view bytes, const std::string& path, std::string_view header,
                    analysis::LogReader& reader, unsigned workers,
                    std::vector<std::vector<analysis::LoggedReport>>& reports) {
    std::vector<std::string_view> stretches;
    for (std::size_t part = 0, from = 0; part < workers && from < bytes.size(); ++part) {
        const std::size_t target = std::max(bytes.size() * (part + 1) / workers, from + 1);
        const std::size_t line_end =
            part + 1 == workers ? std::string_view::npos : bytes.find('\n', target - 1);
        const std::size_t to = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
        stretches.push_back(bytes.substr(from, to - from));
        from = to;
    }
    reports.resize(std::max(reports.size(), stretches.size()));
    for (auto& part_reports : reports) part_reports.clear();
    std::vector<analysis::LogReader> parts;
    parts.reserve(stretches.size());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        parts.emplace_back(
            [&reports, i](const analysis::LoggedReport& r) { reports[i].push_back(r); });
    }
    on_threads(stretches.size(), [&](std::size_t i) {
        // Rows are some 120 bytes: room for them all at once.
        reports[i].reserve(stretches[i].size() / 100 + 1);
        analysis::LogReader& part = parts[i];
        part.begin_file(path);
        part.feed_line(header);
        part.feed(stretches[i]);
        part.end_file();
    });
    for (const analysis::LogReader& part : parts) {
        if (part.header_rows() > 1) return false;
    }
    const long long lines_before = reader.lines_read();
    long long lines = lines_before;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        reader.take_in(parts[i], lines, reports[i]);
        lines += parts[i].lines_read() - 1;
    }
    return true;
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
    std::vector<std::vector<analysis::LoggedReport>> reports;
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
        if (in_order || !read_stretches(bytes, path, header, reader, workers, reports)) {
            in_order = true;
            reader.feed(bytes);
            if (reader.refused()) return true;
        }
        at += bytes.size();
    }
    return true;
}

}  // namespace rivo::stats
