#include "platform/serial/termios_device.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace rivo {

namespace {

speed_t speed_constant(int speed_bps) {
    switch (speed_bps) {
        case 75:
            return B75;
        case 110:
            return B110;
        case 150:
            return B150;
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 1800:
            return B1800;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        default:
            return B0;
    }
}

DeviceOpenError classify(int error_number) {
    switch (error_number) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return DeviceOpenError::kMissing;
        case EACCES:
        case EPERM:
        case EROFS:
            return DeviceOpenError::kPermission;
        case EBUSY:
        case EWOULDBLOCK:
            return DeviceOpenError::kInUse;
        case ENOTTY:
            return DeviceOpenError::kNotTerminal;
        default:
            return DeviceOpenError::kOther;
    }
}

DeviceOpenResult failed(int fd, int error_number) {
    if (fd >= 0) ::close(fd);
    return {-1, classify(error_number), error_number};
}

bool configure(int fd, speed_t speed) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT);
    // Framing and parity errors and breaks come through marked (0xFF 0x00 byte) so the byte
    // can be flagged; a genuine 0xFF arrives doubled.
    settings.c_iflag |= INPCK | PARMRK;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

DeviceOpenResult open_serial_device(const std::string& path, int speed_bps) {
    const speed_t speed = speed_constant(speed_bps);
    if (speed == B0) return {-1, DeviceOpenError::kOther, EINVAL};

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(-1, errno);
    if (!isatty(fd)) return failed(fd, ENOTTY);

    // The lock is what another careful program, or root, runs into; TIOCEXCL keeps other
    // opens out (except root's). The lock comes first, so that a device another program holds
    // is left as it was.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return failed(fd, errno == EINTR ? EWOULDBLOCK : errno);
    ioctl(fd, TIOCEXCL);

    if (!configure(fd, speed)) {
        const int error = errno;
        close_serial_device(fd);
        return failed(-1, error);
    }

    request_modem_lines(fd, [](int device, unsigned long request, int* bits) {
        return ioctl(device, request, bits);
    });
    return {fd, DeviceOpenError::kNone, 0};
}

void close_serial_device(int fd) {
    if (fd < 0) return;
    ioctl(fd, TIOCNXCL);  // fails harmlessly on a device that has gone away
    ::close(fd);
}

void request_modem_lines(int fd, ModemLineControl control) {
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    control(fd, TIOCMBIS, &dtr);
    control(fd, TIOCMBIC, &rts);
}

}  // namespace rivo
