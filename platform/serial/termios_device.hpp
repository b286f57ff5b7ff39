#pragma once

#include <string>

namespace rivo {

// Opening a serial device the way the monitor uses it, and what went wrong when that fails.
enum class DeviceOpenError {
    kNone,
    kMissing,      // no such device (or no such port on this machine)
    kPermission,   // not allowed to open it
    kInUse,        // another program holds it exclusively
    kNotTerminal,  // the path is not a serial device
    kOther,        // any other refusal; errno says more
};

struct DeviceOpenResult {
    int fd = -1;
    DeviceOpenError error = DeviceOpenError::kNone;
    int error_number = 0;  // errno of the failing call
};

// Opens path for reading and writing without making it the controlling terminal and without
// blocking, claims it exclusively (TIOCEXCL, and a non-blocking flock, which also holds against
// root), and sets raw 8N1 at speed_bps: no parity, CLOCAL and CREAD, no hardware or software
// flow control, line errors marked in-band (PARMRK with INPCK), DTR raised and RTS lowered
// where the device has modem lines. speed_bps must be one of the line's listed speeds.
DeviceOpenResult open_serial_device(const std::string& path, int speed_bps);

// Closes a device opened by open_serial_device. The exclusive mode belongs to the terminal, not
// to the descriptor: it lasts past this close while any other process still has the terminal
// open (rivo-sim holds its pseudo-terminal's far side all along), and would keep every later
// open but root's out with EBUSY. So it is given up first.
void close_serial_device(int fd);

// The modem-line requests of an opened device, through `control` (ioctl's TIOCMBIS and
// TIOCMBIC): DTR raised, RTS lowered. Opening a serial port raises both. A device without
// modem lines, a pseudo-terminal among them, refuses the requests; that is not a failure.
using ModemLineControl = int (*)(int fd, unsigned long request, int* bits);
void request_modem_lines(int fd, ModemLineControl control);

}  // namespace rivo
