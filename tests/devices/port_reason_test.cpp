// Why a port did not open, in words, from a failed open through the device
// tree's seam: CI runs as root, where real files never refuse.

#include "protocol/Cp1251.h"
#include "serial/PortFailureText.h"
#include "tests/flash/TempTree.h"
#include "tests/support/FakeDeviceTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <unistd.h>

namespace {

struct TReasonCase {
    const char *What;
    int Errno;             // what the open fails with
    bool Holder;           // /proc shows a program holding the device
    std::string Reason;    // the whole reason, or its start when Prefix
    std::string ReasonRu;  // the same in Russian, Windows-1251 bytes
    bool Prefix = false;
};

void PrintTo(const TReasonCase &c, std::ostream *os)
{
    *os << c.What;
}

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
    const TPortFailure failure{error, errno};
    const std::string reason = PortFailureReason(failure, device, devices);
    const std::string reasonRu = PortFailureReasonCp1251(failure, device, devices);
    if (c.Prefix) {
        EXPECT_EQ(reason.rfind(c.Reason, 0), 0u) << reason;
        EXPECT_EQ(reasonRu.rfind(c.ReasonRu, 0), 0u) << Cp1251ToUtf8(reasonRu);
    } else {
        EXPECT_EQ(reason, c.Reason);
        EXPECT_EQ(reasonRu, c.ReasonRu) << Cp1251ToUtf8(reasonRu);
    }
    EXPECT_EQ(handle, -1);
}

// The Russian reasons, Windows-1251 bytes.
const std::string NotFoundRu =
    "\xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xEE";  // устройство не найдено
// нет прав; добавьте пользователя в группу dialout (sudo usermod -aG dialout "$USER") и войдите в систему заново
const std::string NoPermissionRu =
    "\xED\xE5\xF2 \xEF\xF0\xE0\xE2; \xE4\xEE\xE1\xE0\xE2\xFC\xF2\xE5 "
    "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF \xE2 \xE3\xF0\xF3\xEF\xEF\xF3 dialout "
    "(sudo usermod -aG dialout \"$USER\") \xE8 \xE2\xEE\xE9\xE4\xE8\xF2\xE5 \xE2 "
    "\xF1\xE8\xF1\xF2\xE5\xEC\xF3 \xE7\xE0\xED\xEE\xE2\xEE";
const std::string HeldByRu =
    "\xE7\xE0\xED\xFF\xF2: \xE5\xE3\xEE \xE4\xE5\xF0\xE6\xE8\xF2 ";  // "занят: его держит "
const std::string BusyUnseenRu =
    "\xE7\xE0\xED\xFF\xF2 (\xE5\xE3\xEE \xEE\xF2\xEA\xF0\xFB\xEB\xE0 "
    "\xE4\xF0\xF3\xE3\xE0\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0)";  // занят (его открыла другая программа)
const std::string NotASerialLineRu =
    "\xFD\xF2\xEE \xED\xE5 "
    "\xEF\xEE\xF1\xEB\xE5\xE4\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xED\xFB\xE9 "
    "\xEF\xEE\xF0\xF2";  // это не последовательный порт
// ": процесс может держать не больше "
const std::string MayHoldRu =
    ": \xEF\xF0\xEE\xF6\xE5\xF1\xF1 \xEC\xEE\xE6\xE5\xF2 "
    "\xE4\xE5\xF0\xE6\xE0\xF2\xFC \xED\xE5 \xE1\xEE\xEB\xFC\xF8\xE5 ";
const std::string DescriptorsRu =
    "\xE8\xF1\xF7\xE5\xF0\xEF\xE0\xED\xFB "
    "\xE4\xE5\xF1\xEA\xF0\xE8\xEF\xF2\xEE\xF0\xFB "
    "\xF4\xE0\xE9\xEB\xEE\xE2 (EMFILE)"  // исчерпаны дескрипторы файлов
    + MayHoldRu;
const std::string FileTableFullRu =
    "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xE0\xFF \xF2\xE0\xE1\xEB\xE8\xF6\xE0 "
    "\xEE\xF2\xEA\xF0\xFB\xF2\xFB\xF5 \xF4\xE0\xE9\xEB\xEE\xE2 "
    "\xE7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE0 (ENFILE)"  // системная таблица открытых файлов заполнена
    + MayHoldRu;
const std::string SystemErrorRu =
    "\xEE\xF8\xE8\xE1\xEA\xE0 \xF1\xE8\xF1\xF2\xE5\xEC\xFB: ";  // "ошибка системы: "

INSTANTIATE_TEST_SUITE_P(
    Reasons, PortReason,
    ::testing::Values(
        TReasonCase{"missing", ENOENT, false, "not found", NotFoundRu},
        TReasonCase{"unplugged", ENODEV, false, "not found", NotFoundRu},
        TReasonCase{
            "denied", EACCES, false,
            "no permission; add this user to the group dialout (sudo usermod -aG dialout \"$USER\"), then "
            "log in again",
            NoPermissionRu},
        TReasonCase{"held", EBUSY, true, "busy: held by minicom (pid 4242)", HeldByRu + "minicom (pid 4242)"},
        TReasonCase{"heldUnseen", EBUSY, false, "busy (another program has it open)", BusyUnseenRu},
        TReasonCase{"notATty", ENOTTY, false, "not a serial line", NotASerialLineRu},
        TReasonCase{"outOfDescriptors", EMFILE, false,
                    std::strerror(EMFILE) + std::string(" (EMFILE): this process may hold "), DescriptorsRu,
                    true},
        TReasonCase{"fileTableFull", ENFILE, false,
                    std::strerror(ENFILE)
                        + std::string(" (ENFILE): the system's table of open files is full"),
                    FileTableFullRu, true},
        TReasonCase{"other", ENOMEM, false, std::strerror(ENOMEM), SystemErrorRu + std::strerror(ENOMEM)}),
    [](const ::testing::TestParamInfo<TReasonCase> &row) { return std::string(row.param.What); });

// A failure that came from no system call, and a holder only /proc's number names.
TEST(PortReasonRu, WithoutErrnoAndForAnUnnamedHolder)
{
    TTempTree tree;
    TFakeDeviceTree devices(tree.Root());
    tree.File("dev/ttyUSB0");
    tree.Dir("proc/79/fd");
    tree.Link("proc/79/fd/4", "/dev/ttyUSB0");
    EXPECT_EQ(PortFailureReasonCp1251({TPortError::Other, 0}, "/dev/ttyUSB0", devices),
              "\xF1\xE8\xF1\xF2\xE5\xEC\xE0 \xEE\xF2\xEA\xE0\xE7\xE0\xEB\xE0 \xE2 "
              "\xEE\xF2\xEA\xF0\xFB\xF2\xE8\xE8");  // система отказала в открытии
    EXPECT_EQ(PortFailureReasonCp1251({TPortError::Busy, EBUSY}, "/dev/ttyUSB0", devices),
              "\xE7\xE0\xED\xFF\xF2: \xE5\xE3\xEE \xE4\xE5\xF0\xE6\xE8\xF2 "
              "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 (pid 79)");  // занят: его держит программа
}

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
