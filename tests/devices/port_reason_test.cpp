// Why a port did not open, in words, from a failed open through the device
// tree's seam: CI runs as root, where real files never refuse.

#include "serial/PortFailureText.h"
#include "tests/flash/TempTree.h"
#include "tests/support/FakeDeviceTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct TReasonCase {
    const char *What;
    int Errno;           // what the open fails with
    bool Holder;         // /proc shows a program holding the device
    std::string Reason;  // the whole reason, or its start when Prefix
    bool Prefix = false;
};

class PortReason : public ::testing::TestWithParam<TReasonCase> {};

TEST_P(PortReason, FromTheFailedOpen)
{
    const TReasonCase &c = GetParam();
    TTempTree tree;
    TFakeDeviceTree devices(tree.Root());
    tree.File("dev/ttyUSB0");
    tree.Link("dev/serial/by-id/usb-FTDI-if00-port0", "../../ttyUSB0");
    tree.File("proc/1/comm", "systemd\n");
    tree.Link("proc/1/fd/0", "/dev/null");
    tree.File("proc/self", "");  // not a process number
    if (c.Holder) {
        tree.File("proc/4242/comm", "minicom\n");
        tree.Link("proc/4242/fd/3", "/dev/ttyUSB0");
    }
    devices.OpenErrno["/dev/ttyUSB0"] = c.Errno;

    // Asked by its link, as an assigned COM name asks.
    const std::string device = "/dev/serial/by-id/usb-FTDI-if00-port0";
    int handle = 0;
    errno = 0;
    const TPortError error = devices.Open(device, handle);
    const std::string reason = PortFailureReason({error, errno}, device, devices);
    if (c.Prefix)
        EXPECT_EQ(reason.rfind(c.Reason, 0), 0u) << reason;
    else
        EXPECT_EQ(reason, c.Reason);
    EXPECT_EQ(handle, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, PortReason,
    ::testing::Values(
        TReasonCase{"missing", ENOENT, false, "not found"},
        TReasonCase{"unplugged", ENODEV, false, "not found"},
        TReasonCase{
            "denied", EACCES, false,
            "no permission; add this user to the group dialout (sudo usermod -aG dialout \"$USER\"), then "
            "log in again"},
        TReasonCase{"held", EBUSY, true, "busy: held by minicom (pid 4242)"},
        TReasonCase{"heldUnseen", EBUSY, false, "busy (another program has it open)"},
        TReasonCase{"notATty", ENOTTY, false, "not a serial line"},
        TReasonCase{"other", ENOMEM, false, std::strerror(ENOMEM)}),
    [](const ::testing::TestParamInfo<TReasonCase> &row) { return std::string(row.param.What); });

TEST(PortHolders, EveryProgramThatHoldsTheDeviceByItsNode)
{
    TTempTree tree;
    const TDeviceTree devices(tree.Root());
    tree.File("dev/ttyACM0");
    tree.Link("dev/modem", "ttyACM0");
    tree.File("proc/77/comm", "screen\n");
    tree.Link("proc/77/fd/5", "/dev/ttyACM0");
    tree.File("proc/78/comm", "ModemManager\n");
    tree.Link("proc/78/fd/1", "/dev/pts/0");
    tree.Link("proc/78/fd/9", "/dev/ttyACM0");
    tree.Dir("proc/79/fd");  // gone since, or another user's: no name
    tree.Link("proc/79/fd/4", "/dev/ttyACM0");
    const std::string holders = PortHolders("/dev/modem", devices);
    EXPECT_NE(holders.find("screen (pid 77)"), std::string::npos) << holders;
    EXPECT_NE(holders.find("ModemManager (pid 78)"), std::string::npos) << holders;
    EXPECT_NE(holders.find("a program (pid 79)"), std::string::npos) << holders;
    EXPECT_EQ(PortHolders("/dev/ttyUSB3", devices), "");
}

// The real /proc: this process holds a file that it opened.
TEST(PortHolders, SeesThisProcessInTheRealProc)
{
    TTempTree tree;
    const auto file = tree.File("line");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string holders = PortHolders(file.string());
    ::close(fd);
    EXPECT_NE(holders.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << holders;
}

}  // namespace
