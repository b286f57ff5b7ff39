#include "host/platform/port_holder.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/platform/pty_pair.hpp"

namespace rivo {
namespace {

TEST(PortHolder, NoHolderIsFoundForAPathThatIsNoDevice) {
    testing::TempDir dir;
    EXPECT_FALSE(find_port_holder(dir.path()));
    EXPECT_FALSE(find_port_holder(dir.path() + "/missing"));
    EXPECT_EQ(port_in_use_message("/dev/ttyUSB0", std::nullopt),
              "Device unavailable: /dev/ttyUSB0 is in use");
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
