#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

namespace rivo {

// The syslog priorities the monitor's own lines carry under the journal.
enum class Priority : int { err = 3, warning = 4, notice = 5, info = 6 };

// Marks the line being written with its priority:
//     errors << Priority::err << "rivo-monitor: cannot write the data log ...\n";
// On a PriorityLineStream the line then reaches its sink with that priority; on any other
// stream (a string stream in a test) the mark writes nothing.
std::ostream& operator<<(std::ostream& out, Priority priority);

// A stream that hands each whole line written on it, without its line end, to a sink with the
// line's priority (info unless marked). Several threads may write on it at once: each thread
// gathers a line of its own, so lines never mix. A line left without its end is handed on
// when the stream goes.
class PriorityLineStream : public std::ostream {
  public:
    using Sink = std::function<void(Priority priority, const std::string& line)>;
    explicit PriorityLineStream(Sink sink);
    ~PriorityLineStream() override;
    PriorityLineStream(const PriorityLineStream&) = delete;
    PriorityLineStream& operator=(const PriorityLineStream&) = delete;

    // The priority of the line this thread writes now.
    void mark(Priority priority);

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(Sink sink) : sink_(std::move(sink)) {}
        void mark(Priority priority);
        void finish_all();

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize n) override;

      private:
        struct Line {
            std::string text;
            Priority priority = Priority::info;
        };

        Sink sink_;
        std::mutex mutex_;
        std::map<std::thread::id, Line> lines_;  // under mutex_
    };
    Buffer buffer_;
};

}  // namespace rivo
