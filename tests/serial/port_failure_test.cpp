// What the component keeps of a failed platform call (LastError), and RTS.

#include "SerialFixture.h"
#include "UnusableLines.h"

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using PortFailureTest = SerialFixture;

// Takes every unusable path in turn through COM3 and compares both halves of the kept failure, the
// component's error kind and the system's errno.
TEST_F(PortFailureTest, AFailedOpenKeepsWhatFailedAndItsErrno)
{
    const TUnusableLines lines;
    ASSERT_TRUE(lines.Ready());
    for (const auto &c : lines.Cases()) {
        SCOPED_TRACE(c.Path.toStdString());
        qputenv("KORVANA_COM3", c.Path);
        // Without this, a failure left by the previous path could pass for the result of this one.
        Comm->ClearError();
        EXPECT_FALSE(Reopen(cbr9600, cpCOM3));
        const TPortFailure failure = Comm->LastError();
        EXPECT_EQ(failure.Error, c.Expected.Error);
        EXPECT_EQ(failure.Errno, c.Expected.Errno) << std::strerror(failure.Errno);
    }
    // The environment belongs to the whole process, so the last bad path would otherwise stay for
    // later tests.
    qunsetenv("KORVANA_COM3");
}

TEST_F(PortFailureTest, ASuccessfulOpenStartsAfresh)
{
    qputenv("KORVANA_COM3", QByteArrayLiteral("/nonexistent/korvana-line"));
    EXPECT_FALSE(Reopen(cbr9600, cpCOM3));
    qunsetenv("KORVANA_COM3");
    EXPECT_EQ(Comm->LastError().Error, TPortError::NotFound);
    // What the closed port was asked later changes nothing.
    Comm->Write("x", 1);
    Comm->SetBaudRate(cbr57600);
    EXPECT_EQ(Comm->LastError().Error, TPortError::NotFound);

    ASSERT_TRUE(Reopen(cbr9600, cpCOM1));
    // The good open itself has to empty the record, so this is checked before ClearError. Clearing
    // an empty record then leaves it equal to a default TPortFailure.
    EXPECT_EQ(Comm->LastError(), TPortFailure{});
    Comm->ClearError();
    EXPECT_EQ(Comm->LastError(), TPortFailure{});
}

TEST_F(PortFailureTest, RaiseRtsFailsOnALineWithoutModemLinesAndSaysWhy)
{
    EXPECT_FALSE(Comm->RaiseRts());  // closed: nothing is asked
    EXPECT_EQ(Comm->LastError(), TPortFailure{});

    ASSERT_TRUE(Reopen());
    EXPECT_FALSE(Comm->RaiseRts());  // a pseudo-terminal has no RTS
    const TPortFailure failure = Comm->LastError();
    // The exact values are left open; it is enough that a kind and an errno were both recorded.
    EXPECT_NE(failure.Error, TPortError::None);
    EXPECT_NE(failure.Errno, 0);
    // The line still works.
    const std::uint8_t byte = 0x5A;
    // The failed request must leave the port open, so a byte still has to reach the other end.
    Comm->Write(&byte, 1);
    EXPECT_EQ(Line.Read(1), std::vector<std::uint8_t>{0x5A});
}

}  // namespace
