#include "sim/streamed_session.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/session_text.hpp"

namespace rivo::sim {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// Whether the stream starts with a session record's header, read no further than it can be.
bool starts_with_header(std::istream& in) {
    const std::string_view header = session::kHeaderStart;
    std::string start(header.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    const bool found = in.gcount() == static_cast<std::streamsize>(start.size()) && start == header;
    in.clear();
    in.seekg(0);
    return found;
}

}  // namespace

std::ifstream open_session_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot read the session record " + path + ": " +
                                 std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error("the session record " + path + " is " + kind_of(info.st_mode) +
                                 ", not a file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the session record " + path + ": " +
                                 std::strerror(errno));
    }
    if (!starts_with_header(in)) {
        throw std::runtime_error(path +
                                 " is not a session record: its first line is not a "
                                 "record's header (\"" +
                                 std::string(session::kHeaderStart) + " ...\")");
    }
    return in;
}

StreamedSession::StreamedSession(const std::string& path)
    : StreamedSession(std::make_unique<std::ifstream>(open_session_file(path)), path) {}

StreamedSession::StreamedSession(std::unique_ptr<std::istream> in, const std::string& name)
    : in_(std::move(in)), reader_(*in_, name) {
    while (reader_.next()) ++exchanges_;
    rewind();
}

void StreamedSession::advance() {
    current_ = reader_.next();
    ++index_;
}

void StreamedSession::rewind() {
    index_ = 0;
    // A record without a command is not read through again for every command that loops.
    if (exchanges_ == 0) return;
    reader_.rewind();
    current_ = reader_.next();
}

// Looks ahead through the file from here, and then from its start up to here, and comes back
// when the command is nowhere.
bool StreamedSession::find(const std::string& command, bool wrap) {
    const SessionReader::Place here = reader_.place();
    const std::optional<ReplayExchange> here_exchange = current_;
    const std::size_t here_index = index_;
    for (; current_; advance()) {
        if (current_->command == command) return true;
    }
    if (wrap) {
        for (rewind(); current_ && index_ < here_index; advance()) {
            if (current_->command == command) return true;
        }
    }
    reader_.go_to(here);
    current_ = here_exchange;
    index_ = here_index;
    return false;
}

}  // namespace rivo::sim
