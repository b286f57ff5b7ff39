#include "programs/stats/parallel_log.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <thread>
#include <vector>

namespace rivo::stats {

namespace {

// The file's bytes, mapped for as long as it is read.
class MappedFile {
  public:
    MappedFile(const std::string& path, long long smallest_bytes) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat about {};
        if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size >= smallest_bytes &&
            about.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(about.st_size), PROT_READ,
                              MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = static_cast<const char*>(at);
                size_ = static_cast<std::size_t>(about.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view bytes() const { return {data_, size_}; }
    bool mapped() const { return data_ != nullptr; }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Runs job(i) for i = 0 .. count - 1, each on a thread of its own but the first.
template <typename Job>
void on_threads(std::size_t count, Job job) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) threads.emplace_back(job, i);
    job(0);
    for (std::thread& t : threads) t.join();
}

}  // namespace

bool read_log_in_parallel(const std::string& path, analysis::LogReader& reader, unsigned workers,
                          long long smallest_bytes) {
    const MappedFile file(path, smallest_bytes);
    if (!file.mapped()) return false;
    std::string_view bytes = file.bytes();
    if (bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b') return false;  // gzip

    // The first line alone, in order: the header row every stretch is read under.
    const std::size_t first_end = bytes.find('\n');
    if (first_end == std::string_view::npos) {
        reader.feed(bytes);
        return true;
    }
    const std::string_view header = bytes.substr(0, first_end);
    reader.feed(bytes.substr(0, first_end + 1));
    bytes.remove_prefix(first_end + 1);
    if (!reader.began_with_header() || workers < 2) {
        reader.feed(bytes);
        return true;
    }

    // The stretches end at line ends. Each is read under the header row; one that holds
    // another header row (which would change the columns part of the way through) has the
    // whole file read in order instead.
    std::vector<std::string_view> stretches;
    for (std::size_t part = 0, from = 0; part < workers && from < bytes.size(); ++part) {
        const std::size_t target = std::max(bytes.size() * (part + 1) / workers, from + 1);
        const std::size_t line_end =
            part + 1 == workers ? std::string_view::npos : bytes.find('\n', target - 1);
        const std::size_t to = line_end == std::string_view::npos ? bytes.size() : line_end + 1;
        stretches.push_back(bytes.substr(from, to - from));
        from = to;
    }
    std::vector<std::vector<analysis::LoggedReport>> reports(stretches.size());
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
        if (part.header_rows() > 1) {
            reader.feed(bytes);
            return true;
        }
    }
    long long lines_before = 1;  // the header row
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        reader.take_in(parts[i], lines_before, reports[i]);
        lines_before += parts[i].lines_read() - 1;
    }
    return true;
}

}  // namespace rivo::stats
