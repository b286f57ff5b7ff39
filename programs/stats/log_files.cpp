/*
 * Reads files or standard input in chunks through zlib, which passes plain bytes on and unpacks
 * gzip, and turns failures into one-line messages. read_logs takes the paths in order through one
 * shared LogReader: begin_file, then the bytes, from read_log_in_parallel or else from read_file,
 * then end_file, whose verdict decides between an error, a note and going on. The first error ends
 * the whole call, leaving later paths unread.
 */
#include "programs/stats/log_files.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "programs/stats/parallel_log.hpp"

namespace rivo::stats {

namespace {

constexpr unsigned kChunkBytes = 256 * 1024;

struct GzCloser {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

// saved_errno is the errno of the failed read, handed in by the caller; it counts only when zlib
// reports Z_ERRNO, since the other codes are zlib's own findings about the data.
std::string failure_of(gzFile file, int saved_errno) {
    int code = Z_OK;
    const char* message = gzerror(file, &code);
    if (code == Z_ERRNO) return std::strerror(saved_errno);
    if (code == Z_BUF_ERROR)
        return "the compressed data is cut short (" + std::string(message) + ")";
    return "the compressed data is damaged (" + std::string(message ? message : "?") + ")";
}

std::string required_columns() {
    std::string names;
    for (const char* name : analysis::LogReader::kRequiredColumns) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

}  // namespace

std::string read_file(const std::string& path, const std::function<void(std::string_view)>& feed,
                      const char* what, const std::function<bool()>& done) {
    std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
    const bool standard_input = path == "-";
    const std::string shown = standard_input ? "standard input" : path;
    // A folder or a device is no log, and /dev/zero would be read for ever.
    struct stat info {};
    if (!standard_input && ::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return shown + ": cannot be read: it is a folder";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return shown + ": cannot be read: it is a device, not " + what;
    }
    errno = 0;
    // dup gives gzclose a descriptor of its own to close, so standard input itself stays open.
    // errno was cleared above, so that a zero after a failed open can be told as lack of memory.
    GzFile file(standard_input ? gzdopen(dup(STDIN_FILENO), "rb") : gzopen(path.c_str(), "rbe"));
    if (!file) {
        return shown + ": cannot be read: " + (errno != 0 ? std::strerror(errno) : "out of memory");
    }
    // zlib takes a buffer size only before the first read.
    gzbuffer(file.get(), kChunkBytes);
    for (;;) {
        errno = 0;
        const int got = gzread(file.get(), chunk.get(), kChunkBytes);
        if (got < 0) return shown + ": cannot be read: " + failure_of(file.get(), errno);
        if (got == 0) {
            // A gzip stream that ends without its trailer leaves its error for after the
            // last byte: the end of a file is checked, not assumed.
            int code = Z_OK;
            gzerror(file.get(), &code);
            if (code != Z_OK) return shown + ": cannot be read: " + failure_of(file.get(), errno);
            return "";
        }
        feed(std::string_view(chunk.get(), static_cast<std::size_t>(got)));
        // Asked after each chunk, so at least one is fed; stopping here skips the end-of-stream
        // check and counts as success.
        if (done && done()) return "";
    }
}

std::string read_logs(const std::vector<std::string>& paths, analysis::LogReader& reader,
                      std::vector<std::string>& notes, unsigned workers,
                      const std::function<void(const std::string&)>& reading) {
    for (const std::string& path : paths) {
        const std::string shown = path == "-" ? "standard input" : path;
        if (reading) reading(shown);
        reader.begin_file(shown);
        // False comes back only before any byte has reached the reader, so read_file can start the
        // same file from its beginning. Standard input has no path to map and goes straight to
        // read_file.
        const bool read = path != "-" && read_log_in_parallel(path, reader, workers);
        if (std::string failure =
                read ? ""
                     : read_file(
                           path, [&](std::string_view bytes) { reader.feed(bytes); }, "a data log",
                           [&] { return reader.refused(); });
            !failure.empty()) {
            return failure;
        }
        const analysis::FileVerdict verdict = reader.end_file();
        // A refused file arrives here with no failure by either way of reading, as read_file stops
        // quietly once done says so; hence this test before the verdict is used.
        if (reader.refused()) {
            return shown +
                   ": not a rivo data log: its first line is neither a header row with "
                   "the columns " +
                   required_columns() + " nor a row under them";
        }
        if (verdict.empty) {
            notes.push_back(shown + ": empty, nothing read");
            continue;
        }
        if (!verdict.is_log) {
            return shown + ": not a rivo data log (no header row with the columns " +
                   required_columns() + ")";
        }
        if (verdict.headerless) {
            notes.push_back(shown +
                            ": no header row (cut by a copy-truncate?); read under the columns "
                            "the monitor writes now");
        }
    }
    return "";
}

}  // namespace rivo::stats
