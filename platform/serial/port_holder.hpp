#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace rivo {

// A process that has a device open.
struct PortHolder {
    pid_t pid = 0;
    std::string program;  // from /proc/PID/comm
};

// The process that holds the character device at path, by what /proc shows: the one whose
// descriptor of it carries a lock (rivo-monitor and other careful programs take one with
// their exclusive claim); failing that, the first with it open that is not the line's other
// end (the process holding the near side of the pseudo-terminal, which keeps the far side
// open as well). Processes whose descriptors we may not look at are passed over; nothing when
// none is found or path is not a character device.
std::optional<PortHolder> find_port_holder(const std::string& path);

// "Device unavailable: PATH is in use by PROGRAM (pid N)", or "... is in use" without a holder.
std::string port_in_use_message(const std::string& path, const std::optional<PortHolder>& holder);

// A hint for a device we may not open: the group that owns it and how to join it, e.g.
// "add yourself to the group dialout: sudo usermod -aG dialout $USER, then log in again".
std::string permission_hint(const std::string& path);

}  // namespace rivo
