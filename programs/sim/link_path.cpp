/*
 * Keeps one symlink pointed at a target that may change. point_at stores what it last set in
 * target_, and remove deletes the link only while it still reads back as that target, so a link
 * redirected by someone else stays. An empty target_ means there is nothing to take away.
 */
#include "programs/sim/link_path.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace rivo::sim {

namespace {
// readlink adds no terminating null, so the returned length bounds the string; a failure gives an
// empty one, which cannot match the non-empty target_ in remove.
std::string link_target(const std::string& path) {
    std::vector<char> text(4096);
    const ssize_t length = readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return {};
    return std::string(text.data(), static_cast<std::size_t>(length));
}
}  // namespace

LinkPath::LinkPath(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) return;
    const char* tmpdir = getenv("TMPDIR");
    std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/rivo-sim.XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    folder_made_ = pattern;
    path_ = pattern + "/ttyRIVO";
}

LinkPath::~LinkPath() {
    remove();
    // rmdir takes only an empty folder, so the link has to go first.
    if (!folder_made_.empty()) ::rmdir(folder_made_.c_str());
}

void LinkPath::point_at(const std::string& target) {
    struct stat existing {};
    if (lstat(path_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        throw std::runtime_error("refusing to replace " + path_ +
                                 ": it exists and is not a symlink");
    }
    // A new link beside the old one, renamed over it, so the path never dangles half made.
    const std::string fresh = path_ + ".new." + std::to_string(getpid());
    ::unlink(fresh.c_str());
    if (symlink(target.c_str(), fresh.c_str()) != 0) {
        throw std::runtime_error("cannot make the symlink " + path_ + ": " + std::strerror(errno));
    }
    if (rename(fresh.c_str(), path_.c_str()) != 0) {
        // Saved because the unlink below may overwrite errno.
        const int error = errno;
        ::unlink(fresh.c_str());
        throw std::runtime_error("cannot make the symlink " + path_ + ": " + std::strerror(error));
    }
    target_ = target;
}

void LinkPath::remove() {
    if (target_.empty()) return;
    struct stat existing {};
    if (lstat(path_.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode) &&
        link_target(path_) == target_) {
        ::unlink(path_.c_str());
    }
    target_.clear();
}

}  // namespace rivo::sim
