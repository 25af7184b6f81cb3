// The platform layer: port names, exclusive opening, RTS.

#include "tests/support/PtyLine.h"
#include "serial/SerialPort.h"
#include "serial/Ucomm.h"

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

INSTANTIATE_TEST_SUITE_P(
    Names, PortDevicePathTest,
    ::testing::Values(TNameCase{"COM1", nullptr, "/dev/ttyS0"}, TNameCase{"COM4", nullptr, "/dev/ttyS3"},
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
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray plainFile = (dir.path() + QStringLiteral("/plain")).toLocal8Bit();
    const int file = ::open(plainFile.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ::close(file);

    TPtyLine held("KORVANA_COM2");
    ASSERT_TRUE(held.Ok());
    const int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const struct {
        QByteArray Path;
        TPortError Expected;
    } cases[] = {
        {(dir.path() + QStringLiteral("/missing")).toLocal8Bit(), TPortError::NotFound},
        {plainFile, TPortError::NotATerminal},
        {QByteArray::fromStdString(held.SlavePath()), TPortError::Busy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        qputenv("KORVANA_COM3", c.Path);
        int handle = 1234;
        EXPECT_EQ(PortOpen("COM3", handle), c.Expected);
        EXPECT_EQ(handle, -1);
    }
    qunsetenv("KORVANA_COM3");
    ::close(holder);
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

} // namespace
