#pragma once

#include <sys/types.h>

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rivo::outputs {

// The program was asked to stop while the writer waited at start for a FIFO's reader: not a
// failure, the program ends as it would at any other stop.
struct StoppedWhileOpening : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Appends whole lines to a file: each line goes out in one write() on a descriptor opened
// with O_APPEND, and nothing is kept back in a buffer of ours, so `tail -f`, a reader at any
// moment or a crash never see half a line. A write that fails (disk full, the stick pulled)
// never stops the monitor and never makes it wait: the writer says so once on the error
// stream, counts the lines it could not write, tries again with the next one and, when a
// write works again, says how many were lost. A record that went out only in part is cut off
// the file again, so the file holds whole records only. After a SIGHUP (reopen_signal.hpp) it
// closes and reopens the file before its next line, for log rotation; a file that was removed
// or replaced under it (its path no longer names the open file) is said once and reopened
// too, and what cannot be written meanwhile (the folder gone) is counted as lost. A file cut
// shorter under it than where it last wrote (logrotate's copytruncate) is taken as new: its
// header goes out again before the next record.
class LineWriter {
  public:
    // True when the program has been asked to stop (SIGINT, SIGTERM).
    using StopCheck = std::function<bool()>;

    // Opens path for appending, making it (mode 0644 less the umask) when it is missing; "-"
    // writes to standard output instead, which is never reopened. `what` names the file in
    // messages ("data log"). A FIFO without a reader is waited for (said once on the error
    // stream); stop_requested is asked all the while, and a stop throws StoppedWhileOpening.
    // Throws std::runtime_error with a message naming the file and the reason when it cannot
    // be opened.
    LineWriter(std::string path, std::string what, std::ostream& errors,
               const StopCheck& stop_requested = {});
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A line written first whenever the file is empty: at the start and after a reopen.
    void set_header(std::string line);
    // Whether the header goes out with the next record.
    bool header_due() const { return header_due_; }

    // Writes one record: text of one or more whole lines, each ending in '\n'. Never throws.
    void write(std::string_view lines);

    long long lost() const { return lost_; }  // records lost since the last report of them
    const std::string& path() const { return path_; }

  private:
    bool open_file();
    void wait_for_reader(const StopCheck& stop_requested);
    void take_descriptor(int fd);
    bool reopen_when_due();
    bool path_names_open_file() const;
    void notice_truncation();
    bool write_all(std::string_view bytes);
    bool write_all_without_waiting(std::string_view bytes);
    void note_failure(const std::string& reason);
    std::string shown_name() const;

    std::string path_;
    std::string what_;
    std::ostream& errors_;
    int fd_ = -1;
    bool standard_output_ = false;
    bool pipe_ = false;     // a pipe or FIFO: written without waiting, record by record
    bool regular_ = false;  // a regular file: cut back after a part write; watched for removal
                            // unless it is standard output
    dev_t device_ = 0;      // the open file's identity, to tell when the path names another
    ino_t inode_ = 0;
    unsigned hangups_seen_ = 0;
    std::string header_;
    bool header_due_ = false;
    bool failing_ = false;
    bool cut_line_ = false;  // the file ends inside a line: start the next on a new line
    off_t written_to_ = -1;  // where the last record ended in a regular file; -1 when unknown
    long long lost_ = 0;
};

}  // namespace rivo::outputs
