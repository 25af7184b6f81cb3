// Opening and closing the component, its counters and its OnActive event.

#include "MasterTermios.h"
#include "SerialFixture.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using OpenCloseTest = SerialFixture;

TEST_F(OpenCloseTest, OpensAndClosesTheLine)
{
    std::vector<QObject *> senders;
    Comm->SetOnActive([&](QObject *Sender) {
        EXPECT_FALSE(Comm->Active());  // fired before Active turns true
        senders.push_back(Sender);
    });
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->Handle(), 0);

    ASSERT_TRUE(Reopen());
    EXPECT_GT(Comm->Handle(), 2);
    EXPECT_EQ(senders, std::vector<QObject *>{Comm.get()});

    Comm->SetActive(false);
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->Handle(), 0);
    // Released: the line can be opened again.
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(senders.size(), 2u);
}

TEST_F(OpenCloseTest, OpenStartsTheCountersAgain)
{
    ASSERT_TRUE(Reopen());
    const std::uint8_t request[] = {0x00, 0x43, 0x90, 0x49, 0x6A};
    Comm->Write(request, sizeof request);
    ASSERT_TRUE(Line.Write({1, 2, 3, 4}));
    ASSERT_TRUE(WaitForReceived(4));
    EXPECT_EQ(Comm->TotalSended, 5u);
    EXPECT_EQ(Comm->TotalRecived(), 4u);

    // Opening the open port again: it parks the thread, closes and reopens.
    Comm->SetActive(true);
    ASSERT_TRUE(Comm->Active());
    EXPECT_EQ(Comm->TotalSended, 0u);
    EXPECT_EQ(Comm->TotalRecived(), 0u);
    ASSERT_TRUE(Line.Write({5, 6, 7}));
    ASSERT_TRUE(WaitForReceived(7));
    EXPECT_EQ(Comm->TotalRecived(), 3u);
}

// A port that cannot be had: missing, or held by another program.
enum class TUnavailable { Missing, Held };

class UnavailablePortTest : public SerialFixture, public ::testing::WithParamInterface<TUnavailable> {};

TEST_P(UnavailablePortTest, FailedOpenClearsCountersAndStaysClosedSilently)
{
    ASSERT_TRUE(Reopen());
    const std::uint8_t bytes[] = {1, 2, 3};
    Comm->Write(bytes, sizeof bytes);
    ASSERT_TRUE(Line.Write({9}));
    ASSERT_TRUE(WaitForReceived(1));
    Comm->SetActive(false);

    int holder = -1;
    if (GetParam() == TUnavailable::Missing) {
        qputenv("KORVANA_COM1", "/dev/korvana-no-such-line");
    } else {
        holder = ::open(Line.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    int activations = 0;
    Comm->SetOnActive([&](QObject *) { ++activations; });

    Comm->SetActive(true);
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->Handle(), -1);
    EXPECT_EQ(Comm->TotalSended, 0u);
    EXPECT_EQ(Comm->TotalRecived(), 0u);
    EXPECT_EQ(activations, 0);
    // Nothing told the operator: no window of any kind came up.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
    // A closed port writes and counts nothing, also with an invalid handle.
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(Comm->TotalSended, 0u);
    if (holder >= 0)
        ::close(holder);

    // The next open tries again.
    qputenv("KORVANA_COM1", QByteArray::fromStdString(Line.SlavePath()));
    EXPECT_TRUE(Reopen());
    EXPECT_EQ(activations, 1);
}

INSTANTIATE_TEST_SUITE_P(Ports, UnavailablePortTest,
                         ::testing::Values(TUnavailable::Missing, TUnavailable::Held));

TEST_F(OpenCloseTest, OpensThePortChosenLast)
{
    TPtyLine third("KORVANA_COM3");
    ASSERT_TRUE(third.Ok());
    ASSERT_TRUE(Reopen(cbr9600, cpCOM3));
    EXPECT_EQ(Comm->ComPort(), cpCOM3);
    const std::uint8_t bytes[] = {0x33};
    Comm->Write(bytes, sizeof bytes);
    EXPECT_EQ(third.Read(1), std::vector<std::uint8_t>{0x33});
    EXPECT_TRUE(Line.Pending().empty());

    Comm->SetComPort(static_cast<TComPort>(7));  // no such port: ignored
    EXPECT_EQ(Comm->ComPort(), cpCOM3);
    Comm->SetActive(false);  // before third goes
}

TEST(OpenCloseOwnership, TheOwnerDestroysTheComponent)
{
    TPtyLine line;
    ASSERT_TRUE(line.Ok());
    auto owner = std::make_unique<QObject>();
    QPointer<TnrComm> comm = new TnrComm(owner.get());
    comm->SetActive(true);
    ASSERT_TRUE(comm->Active());
    owner.reset();
    EXPECT_TRUE(comm.isNull());
    // The line was released with it.
    int handle = -1;
    EXPECT_EQ(PortOpen("COM1", handle), TPortError::None);
    PortClose(handle);
}

}  // namespace

// The end of the program's use of a line: settings back as they were found,
// neither exclusive nor locked, the port closed.
TEST_F(OpenCloseTest, ReleaseLeavesTheLineAsItWasFound)
{
    ASSERT_TRUE(SpoilLine(Line.Master(), false));
    const TMasterView found = ReadMasterView(Line.Master());
    ASSERT_TRUE(Reopen(cbr9600));
    Comm->SetBaudRate(cbr57600);
    ASSERT_EQ(ReadMasterView(Line.Master()).OutputSpeed, 57600u);

    Comm->Release();
    EXPECT_FALSE(Comm->Active());
    EXPECT_EQ(Comm->Handle(), 0);
    const TMasterView after = ReadMasterView(Line.Master());
    EXPECT_EQ(after.OutputSpeed, found.OutputSpeed);
    EXPECT_EQ(after.DataBits, found.DataBits);
    EXPECT_EQ(after.Parity, found.Parity);
    EXPECT_EQ(after.TwoStopBits, found.TwoStopBits);
    EXPECT_EQ(after.Echo, found.Echo);
    EXPECT_EQ(after.Canonical, found.Canonical);
    EXPECT_EQ(after.SoftwareFlow, found.SoftwareFlow);
    EXPECT_EQ(after.InputTranslation, found.InputTranslation);

    // Another program gets the line: not exclusive, not locked.
    const int other = ::open(Line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0) << std::strerror(errno);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0) << std::strerror(errno);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    ::close(other);

    // The component can open it again; a second release does nothing.
    Comm->Release();
    EXPECT_TRUE(Reopen(cbr9600));
}
