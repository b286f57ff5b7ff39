#include "platform/serial/port_holder.hpp"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace rivo {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool is_all_digits(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// The descriptors of one process that have the character device open. stat follows each
// descriptor's link to the open file itself, so a device opened through a symlink or a by-id
// name is recognised as well.
std::vector<std::string> descriptors_of(const std::string& process_dir, dev_t device) {
    std::vector<std::string> found;
    const std::string fd_dir = process_dir + "/fd";
    Dir dir(opendir(fd_dir.c_str()));
    if (!dir) return found;  // another user's process, or it has just ended
    while (const dirent* entry = readdir(dir.get())) {
        if (!is_all_digits(entry->d_name)) continue;
        struct stat st {};
        const std::string link = fd_dir + "/" + entry->d_name;
        if (stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            found.push_back(entry->d_name);
        }
    }
    return found;
}

// What /proc says of one open descriptor: its lock (a "lock:" line) and, for the near side
// of a pseudo-terminal, the number of its far side ("tty-index:").
struct DescriptorInfo {
    bool locked = false;
    long tty_index = -1;
};

DescriptorInfo descriptor_info(const std::string& process_dir, const std::string& fd) {
    DescriptorInfo info;
    std::ifstream in(process_dir + "/fdinfo/" + fd);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("lock:")) info.locked = true;
        if (line.starts_with("tty-index:")) {
            try {
                info.tty_index = std::stol(line.substr(10));
            } catch (const std::exception&) {
            }
        }
    }
    return info;
}

// The number N of /dev/pts/N the path leads to, or -1 when it is no pseudo-terminal.
long pseudo_terminal_number(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return -1;
    const std::string_view full(resolved);
    constexpr std::string_view kPts = "/dev/pts/";
    if (!full.starts_with(kPts) || full.size() == kPts.size()) return -1;
    long number = 0;
    for (const char c : full.substr(kPts.size())) {
        if (c < '0' || c > '9' || number > 1'000'000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Whether the process holds the near side of pseudo-terminal number: it is the line's other
// end (a simulator keeps the far side open too), not a program competing for the port.
bool holds_near_side(const std::string& process_dir, long number) {
    if (number < 0) return false;
    const std::string fd_dir = process_dir + "/fd";
    Dir dir(opendir(fd_dir.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) {
        if (!is_all_digits(entry->d_name)) continue;
        if (descriptor_info(process_dir, entry->d_name).tty_index == number) return true;
    }
    return false;
}

std::string program_name(const std::string& process_dir) {
    std::ifstream comm(process_dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "an unknown program" : name;
}

}  // namespace

std::optional<PortHolder> find_port_holder(const std::string& path) {
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
    const long pts_number = pseudo_terminal_number(path);

    // The one that took the device's lock is the holder (the monitor's exclusive claim comes
    // with it); failing that, the first that has it open and is not the line's other end.
    std::optional<PortHolder> opener;
    Dir proc(opendir("/proc"));
    if (!proc) return {};
    while (const dirent* entry = readdir(proc.get())) {
        if (!is_all_digits(entry->d_name)) continue;
        const std::string process_dir = std::string("/proc/") + entry->d_name;
        const std::vector<std::string> fds = descriptors_of(process_dir, device.st_rdev);
        if (fds.empty()) continue;
        PortHolder holder;
        holder.pid = static_cast<pid_t>(std::stol(entry->d_name));
        for (const std::string& fd : fds) {
            if (descriptor_info(process_dir, fd).locked) {
                holder.program = program_name(process_dir);
                return holder;
            }
        }
        if (!opener && !holds_near_side(process_dir, pts_number)) {
            holder.program = program_name(process_dir);
            opener = holder;
        }
    }
    return opener;
}

std::string port_in_use_message(const std::string& path, const std::optional<PortHolder>& holder) {
    std::string text = "Device unavailable: " + path + " is in use";
    if (holder) text += " by " + holder->program + " (pid " + std::to_string(holder->pid) + ")";
    return text;
}

std::string permission_hint(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "no permission to open " + path;
    // getgrgid_r with a buffer that grows: group entries with many members can be long.
    std::vector<char> buffer(1024);
    group entry{};
    group* found = nullptr;
    while (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) {
        return "no permission to open " + path + " (group id " + std::to_string(st.st_gid) + ")";
    }
    const std::string group_name = found->gr_name;
    // Joining root's group is no advice to give; the owner has to grant access instead.
    if (st.st_gid == 0) return "no permission to open " + path + ", which belongs to root";
    return "add yourself to the group " + group_name + ": sudo usermod -aG " + group_name +
           " $USER, then log in again";
}

}  // namespace rivo
