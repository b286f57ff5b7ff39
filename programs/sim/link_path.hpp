#pragma once

#include <string>

namespace rivo::sim {

// The symlink through which a monitor finds the simulator's terminal.
class LinkPath {
  public:
    // path empty: a fresh temporary folder (under $TMPDIR or /tmp) holding "ttyRIVO".
    // Throws std::runtime_error when the folder cannot be made.
    explicit LinkPath(std::string path);
    // Removes the link if it still points where this program put it, and the folder it made.
    ~LinkPath();
    LinkPath(const LinkPath&) = delete;
    LinkPath& operator=(const LinkPath&) = delete;

    // Points the link at target, replacing an existing symlink in one step; a path that holds
    // anything but a symlink is left alone and refused (std::runtime_error).
    void point_at(const std::string& target);
    // Takes the link away (the device has gone), if it is still ours.
    void remove();

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string folder_made_;
    std::string target_;
};

}  // namespace rivo::sim
