// The program's line factory over pseudo-terminals: the reasons a port does
// not open, and a line let go as it was found.

#include "TempTree.h"

#include "tests/support/PtyLine.h"
#include "tools/flash/FlashStop.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <termios.h>

namespace {

TFlashLinkOpening Open(const std::string &device, TFlashStop &stop, std::uint32_t baud = 9600)
{
    TFlashLinkRequest request;
    request.Port = {device, device};
    request.BaudRate = baud;
    request.Stop = &stop;
    return HeadlessLinkFactory(request);
}

TEST(HeadlessLinkFactory, ReasonsAPortDoesNotOpen)
{
    TTempTree tree;
    const auto file = tree.File("not-a-line", "x");
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    TFlashStop stop;
    const TFlashLinkOpening first = Open(pty.SlavePath(), stop);
    ASSERT_TRUE(first.Link);
    EXPECT_EQ(first.Error, TPortError::None);

    const struct {
        std::string Path;
        TPortError Error;
    } cases[] = {
        {(tree / "missing").string(), TPortError::NotFound},
        {file.string(), TPortError::NotATerminal},
        {pty.SlavePath(), TPortError::Busy},  // held by the first
        {"", TPortError::NotFound},
    };
    for (const auto &c : cases) {
        const TFlashLinkOpening opening = Open(c.Path, stop);
        EXPECT_FALSE(opening.Link) << c.Path;
        EXPECT_EQ(opening.Error, c.Error) << c.Path;
    }
}

TEST(HeadlessLinkFactory, LineLetGoAsItWasFoundAndOpenAgain)
{
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    termios found{};
    ASSERT_EQ(tcgetattr(pty.Master(), &found), 0);
    found.c_lflag |= ICANON | ECHO;
    cfsetspeed(&found, B4800);
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &found), 0);

    TFlashStop stop;
    TFlashLinkOpening opening = Open(pty.SlavePath(), stop, 19200);
    ASSERT_TRUE(opening.Link);
    termios held{};
    ASSERT_EQ(tcgetattr(pty.Master(), &held), 0);
    EXPECT_EQ(held.c_lflag & (ICANON | ECHO), 0u) << "raw while held";
    opening.Link->Line().SetLineSpeed(57600);

    opening.Link->Release();
    opening.Link->Release();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.Master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));
    EXPECT_TRUE(Open(pty.SlavePath(), stop).Link) << "not free after the release";
}

// A stop ends the wait for an answer at once (the pty's far end is silent),
// and nothing more is sent after it.
TEST(HeadlessLinkFactory, TheStopEndsTheWaitAtOnce)
{
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    TFlashStop stop;
    TFlashLinkOpening opening = Open(pty.SlavePath(), stop);
    ASSERT_TRUE(opening.Link);
    // The stop comes once the request is on the line, while its answer is awaited.
    std::thread stopper([&stop, &pty] {
        (void)pty.Read(1);
        stop.Request(SIGTERM);
    });
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_ANY_THROW(opening.Link->Line().Exchange("j"));
    const auto took = std::chrono::steady_clock::now() - begun;
    stopper.join();
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "the wait ran to its timeout";
    (void)pty.Pending();
    EXPECT_ANY_THROW(opening.Link->Line().Exchange("I00000000"));
    EXPECT_TRUE(pty.Pending().empty()) << "sent after the stop";
}

}  // namespace
