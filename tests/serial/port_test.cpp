// The platform layer: port names, exclusive opening, RTS.

#include "serial/SerialPort.h"
#include "serial/Ucomm.h"
#include "tests/serial/UnusableLines.h"
#include "tests/support/PtyLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct TNameCase {
    const char *Name;
    const char *Redirect;  // KORVANA_<Name>, or null for unset
    const char *Path;
};

class PortDevicePathTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(PortDevicePathTest, MapsComNamesToDevices)
{
    const TNameCase &c = GetParam();
    const std::string variable = std::string("KORVANA_") + c.Name;
    if (c.Redirect)
        qputenv(variable.c_str(), c.Redirect);
    else
        qunsetenv(variable.c_str());
    EXPECT_EQ(PortDevicePath(c.Name), c.Path);
    qunsetenv(variable.c_str());
}

INSTANTIATE_TEST_SUITE_P(Names, PortDevicePathTest,
                         ::testing::Values(TNameCase{"COM1", nullptr, "/dev/ttyS0"},
                                           TNameCase{"COM4", nullptr, "/dev/ttyS3"},
                                           TNameCase{"COM2", "/dev/pts/7", "/dev/pts/7"},
                                           TNameCase{"COM3", "", "/dev/ttyS2"},  // empty counts as unset
                                           TNameCase{"COM0", nullptr, ""}, TNameCase{"COM01", nullptr, ""},
                                           TNameCase{"COM", nullptr, ""}, TNameCase{"COM1x", nullptr, ""},
                                           TNameCase{"COM257", nullptr, ""}, TNameCase{"LPT1", nullptr, ""},
                                           TNameCase{"com1", nullptr, ""}));

TEST(PortName, IsComAndTheOrdinalPlusOne)
{
    EXPECT_EQ(TnrComm::PortName(cpCOM1), "COM1");
    EXPECT_EQ(TnrComm::PortName(cpCOM4), "COM4");
}

TEST(PortOpen, RefusesWhatIsNoFreeSerialLine)
{
    const TUnusableLines lines;
    ASSERT_TRUE(lines.Ready());
    for (const auto &c : lines.Cases()) {
        SCOPED_TRACE(c.Path.toStdString());
        qputenv("KORVANA_COM3", c.Path);
        int handle = 1234;
        EXPECT_EQ(PortOpen("COM3", handle), c.Expected.Error);
        EXPECT_EQ(handle, -1);
    }
    qunsetenv("KORVANA_COM3");
}

TEST(PortOpen, HoldsTheLineAloneUntilClosed)
{
    TPtyLine line;
    ASSERT_TRUE(line.Ok());
    int first = -1;
    ASSERT_EQ(PortOpen("COM1", first), TPortError::None);
    EXPECT_GT(first, 2);
    int second = -1;
    EXPECT_EQ(PortOpen("COM1", second), TPortError::Busy);
    PortClose(first);
    EXPECT_EQ(PortOpen("COM1", second), TPortError::None);
    PortClose(second);
}

TEST(RaiseRts, FailsQuietlyWhereThereIsNoModemLine)
{
    TPtyLine line;
    ASSERT_TRUE(line.Ok());
    int handle = -1;
    ASSERT_EQ(PortOpen("COM1", handle), TPortError::None);
    EXPECT_FALSE(RaiseRts(handle));  // a pseudo-terminal has no RTS
    PortClose(handle);
    EXPECT_FALSE(RaiseRts(0));
    EXPECT_FALSE(RaiseRts(-1));
}

}  // namespace
