#include "platform/serial/port_holder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/serial/pseudo_terminal.hpp"
#include "platform/serial/termios_device.hpp"
#include "tests/platform/serial/pty_pair.hpp"

namespace rivo {
namespace {

TEST(PortHolder, NoHolderIsFoundForAPathThatIsNoDevice) {
    testing::TempDir dir;
    EXPECT_FALSE(find_port_holder(dir.path()));
    EXPECT_FALSE(find_port_holder(dir.path() + "/missing"));
    EXPECT_EQ(port_in_use_message("/dev/ttyUSB0", std::nullopt),
              "Device unavailable: /dev/ttyUSB0 is in use");
}

// A child process that claims the device as the monitor does (lock and exclusive mode) until
// the test ends it.
class ClaimingChild {
  public:
    explicit ClaimingChild(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(stop_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(stop_[1]);  // so that the parent's close is the end of the pipe
            const DeviceOpenResult opened = open_serial_device(path, 9600);
            const char ok = opened.fd >= 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t said = ::write(ready[1], &ok, 1);
            char any;
            [[maybe_unused]] const ssize_t got = ::read(stop_[0], &any, 1);
            _exit(0);
        }
        char ok = 'n';
        if (pid_ > 0 && ::read(ready[0], &ok, 1) == 1) claimed_ = ok == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~ClaimingChild() {
        ::close(stop_[1]);
        ::close(stop_[0]);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool claimed() const { return claimed_; }

  private:
    int stop_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool claimed_ = false;
};

// The simulator keeps the far side of its pseudo-terminal open all along, and so does this
// test process (found first, with the lower pid): the holder named is the process that
// claimed the device, not the line's other end.
TEST(PortHolder, TheProcessThatClaimedTheDeviceIsNamedNotTheOtherEndThatKeepsItOpen) {
    PseudoTerminal terminal;  // this process: the near side and the far side, as rivo-sim
    std::optional<PortHolder> before = find_port_holder(terminal.far_path());
    EXPECT_FALSE(before) << "the other end alone was named: pid " << before->pid;

    ClaimingChild child(terminal.far_path());
    ASSERT_TRUE(child.claimed());
    const std::optional<PortHolder> holder = find_port_holder(terminal.far_path());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child.pid());
}

TEST(PortHolder, PermissionHintNamesTheGroupThatOwnsTheDevice) {
    testing::TempDir dir;
    const std::string device = dir.path() + "/ttyUSB0";
    std::ofstream(device) << "";
    const group* dialout = getgrnam("dialout");
    if (dialout == nullptr || chown(device.c_str(), static_cast<uid_t>(-1), dialout->gr_gid) != 0) {
        GTEST_SKIP() << "no group dialout to hand the file to";
    }
    EXPECT_EQ(permission_hint(device),
              "add yourself to the group dialout: sudo usermod -aG dialout $USER, then log in "
              "again");
}

}  // namespace
}  // namespace rivo
