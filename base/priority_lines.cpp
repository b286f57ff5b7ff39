/*
 * Splits what is written on a stream into lines and hands them to a sink with their priority.
 * Characters reach xsputn, directly or through overflow, and gather in the writing thread's own
 * entry, whose priority a mark sets. One mutex guards the entries and stays held while the sink
 * runs, so sink calls never overlap and a sink must not write on the same stream.
 */
#include "base/priority_lines.hpp"

namespace rivo {

std::ostream& operator<<(std::ostream& out, Priority priority) {
    if (auto* stream = dynamic_cast<PriorityLineStream*>(&out)) stream->mark(priority);
    return out;
}

PriorityLineStream::PriorityLineStream(Sink sink)
    : std::ostream(nullptr), buffer_(std::move(sink)) {
    // The base is built before buffer_, so it starts without a buffer; rdbuf() installs it and
    // clears the error state that the null buffer set.
    rdbuf(&buffer_);
}

PriorityLineStream::~PriorityLineStream() {
    buffer_.finish_all();
}

void PriorityLineStream::mark(Priority priority) {
    buffer_.mark(priority);
}

void PriorityLineStream::Buffer::mark(Priority priority) {
    std::lock_guard lock(mutex_);
    lines_[std::this_thread::get_id()].priority = priority;
}

void PriorityLineStream::Buffer::finish_all() {
    std::lock_guard lock(mutex_);
    for (auto& [thread, line] : lines_)
        if (!line.text.empty()) sink_(line.priority, line.text);
    lines_.clear();
}

PriorityLineStream::Buffer::int_type PriorityLineStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

std::streamsize PriorityLineStream::Buffer::xsputn(const char* text, std::streamsize n) {
    std::lock_guard lock(mutex_);
    const auto here = lines_.find(std::this_thread::get_id());
    Line& line = here != lines_.end() ? here->second : lines_[std::this_thread::get_id()];
    for (std::streamsize i = 0; i < n; ++i) {
        if (text[i] != '\n') {
            line.text += text[i];
            continue;
        }
        sink_(line.priority, line.text);
        // The priority falls back to info at a line end: after a mark of err, "a\nb" hands on "a"
        // as err and keeps "b" as info.
        line = Line{};
    }
    // A thread's entry goes with its line, so threads that come and go leave nothing behind.
    if (line.text.empty() && line.priority == Priority::info)
        lines_.erase(std::this_thread::get_id());
    return n;
}

}  // namespace rivo
