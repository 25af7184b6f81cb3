// The program's line factory over pseudo-terminals: the reasons a port does
// not open, and a line let go as it was found.

#include "TempTree.h"

#include "tests/support/PtyLine.h"
#include "tools/flash/FlashMessages.h"
#include "tools/flash/FlashStop.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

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

// Holds every descriptor below a lowered limit but the given number free;
// gives the limit and the descriptors back at the end.
class TDescriptorsExhausted {
public:
    explicit TDescriptorsExhausted(int leftFree)
    {
        if (::getrlimit(RLIMIT_NOFILE, &FLimit) != 0)
            return;
        rlimit lowered = FLimit;
        lowered.rlim_cur = std::min<rlim_t>(FLimit.rlim_cur, 256);
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            return;
        FLowered = true;
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            FHeld.push_back(fd);
        }
        for (int i = 0; i < leftFree && !FHeld.empty(); ++i) {
            ::close(FHeld.back());
            FHeld.pop_back();
        }
    }
    ~TDescriptorsExhausted()
    {
        for (const int fd : FHeld)
            ::close(fd);
        if (FLowered)
            (void)::setrlimit(RLIMIT_NOFILE, &FLimit);
    }
    bool Ready() const { return FLowered && !FHeld.empty(); }
    rlim_t Limit() const { return std::min<rlim_t>(FLimit.rlim_cur, 256); }

private:
    rlimit FLimit{};
    bool FLowered = false;
    std::vector<int> FHeld;
};

// Out of descriptors before the line's wake-up or at the port's own open:
// either way the message names the errno and the limit to raise.
TEST(HeadlessLinkFactory, OutOfDescriptorsNamesTheErrnoAndTheLimit)
{
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    TFlashStop stop;
    // The undefined-behaviour sanitizer checks a type's vtable through a pipe
    // the first time it meets the type; it meets the line and the error texts
    // here, while descriptors are still there, and not under the limit.
    EXPECT_TRUE(Open(pty.SlavePath(), stop).Link);
    PortOpenFailureText({pty.SlavePath(), pty.SlavePath()}, TPortError::Other, EMFILE);
    for (const int leftFree : {0, 1}) {
        SCOPED_TRACE(leftFree);
        TFlashLinkOpening opening;
        std::string limit;
        std::string text;  // made while the limit holds, as the flasher makes it
        {
            const TDescriptorsExhausted exhausted(leftFree);
            ASSERT_TRUE(exhausted.Ready());
            limit = std::to_string(exhausted.Limit());
            opening = Open(pty.SlavePath(), stop);
            text =
                PortOpenFailureText({pty.SlavePath(), pty.SlavePath()}, opening.Error, opening.SystemError);
        }
        ASSERT_FALSE(opening.Link);
        EXPECT_EQ(opening.Error, TPortError::Other);
        EXPECT_EQ(opening.SystemError, EMFILE);
        EXPECT_NE(text.find("(EMFILE)"), std::string::npos) << text;
        EXPECT_NE(text.find("may hold " + limit + " descriptors (ulimit -n)"), std::string::npos) << text;
    }
    EXPECT_TRUE(Open(pty.SlavePath(), stop).Link);  // and it opens once there are descriptors again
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
