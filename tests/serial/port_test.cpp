// The platform layer: port names, exclusive opening, RTS. Which device a
// COM name opens is tested with the device listing (tests/devices).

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
        // A value that PortOpen has to overwrite: finding -1 afterwards shows that a refused open
        // sets the handle rather than leaving it as it was.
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
    // 0 to 2 are the standard streams, so a line's own handle lies above them.
    EXPECT_GT(first, 2);
    int second = -1;
    // The refusal holds even within one process. Closing the first handle is what makes the next
    // open of the same name succeed.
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
    // 0 is the component's handle after a close and -1 the one after a failed open; both must give
    // a plain false.
    EXPECT_FALSE(RaiseRts(0));
    EXPECT_FALSE(RaiseRts(-1));
}

}  // namespace
