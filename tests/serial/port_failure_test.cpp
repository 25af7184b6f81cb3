// What the component keeps of a failed platform call (LastError), and RTS.

#include "SerialFixture.h"

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using PortFailureTest = SerialFixture;

TEST_F(PortFailureTest, AFailedOpenKeepsWhatFailedAndItsErrno)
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
        TPortFailure Expected;
    } cases[] = {
        {(dir.path() + QStringLiteral("/missing")).toLocal8Bit(), {TPortError::NotFound, ENOENT}},
        {plainFile, {TPortError::NotATerminal, ENOTTY}},
        {QByteArray::fromStdString(held.SlavePath()), {TPortError::Busy, EWOULDBLOCK}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        qputenv("KORVANA_COM3", c.Path);
        Comm->ClearError();
        EXPECT_FALSE(Reopen(cbr9600, cpCOM3));
        const TPortFailure failure = Comm->LastError();
        EXPECT_EQ(failure.Error, c.Expected.Error);
        EXPECT_EQ(failure.Errno, c.Expected.Errno) << std::strerror(failure.Errno);
    }
    qunsetenv("KORVANA_COM3");
    ::close(holder);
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
    EXPECT_NE(failure.Error, TPortError::None);
    EXPECT_NE(failure.Errno, 0);
    // The line still works.
    const std::uint8_t byte = 0x5A;
    Comm->Write(&byte, 1);
    EXPECT_EQ(Line.Read(1), std::vector<std::uint8_t>{0x5A});
}

} // namespace
