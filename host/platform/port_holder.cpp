#include "host/platform/port_holder.hpp"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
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

bool has_device_open(const std::string& process_dir, dev_t device) {
    const std::string fd_dir = process_dir + "/fd";
    Dir dir(opendir(fd_dir.c_str()));
    if (!dir) return false;  // another user's process, or it has just ended
    while (const dirent* entry = readdir(dir.get())) {
        if (!is_all_digits(entry->d_name)) continue;
        // stat follows the descriptor's link to the open file itself, so a device opened
        // through a symlink or a by-id name is recognised as well.
        struct stat st {};
        const std::string link = fd_dir + "/" + entry->d_name;
        if (stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            return true;
        }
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

    Dir proc(opendir("/proc"));
    if (!proc) return {};
    while (const dirent* entry = readdir(proc.get())) {
        if (!is_all_digits(entry->d_name)) continue;
        const std::string process_dir = std::string("/proc/") + entry->d_name;
        if (!has_device_open(process_dir, device.st_rdev)) continue;
        PortHolder holder;
        holder.pid = static_cast<pid_t>(std::stol(entry->d_name));
        holder.program = program_name(process_dir);
        return holder;
    }
    return {};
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
