// The run's stop and its listeners, and the console's drawing on a terminal.

#include "tests/support/PtyLine.h"
#include "tools/flash/FlashConsole.h"
#include "tools/flash/FlashStop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Checks how a stop request reaches its listeners and how the console draws on a real
// pseudo-terminal. Subscriptions are made, dropped, moved and added late around a request, and
// counters show how often each callback ran. The console test writes through the terminal's slave
// side, reads the bytes back from the master side and looks at their order and at the width of the
// lines.
TEST(FlashStop, EveryListenerOnceTheFirstRequestWinsLateOnesAtOnce)
{
    TFlashStop stop;
    int first = 0;
    int dropped = 0;
    auto a = stop.Subscribe([&] { ++first; });
    auto b = stop.Subscribe([&] { ++dropped; });
    b.Reset();
    EXPECT_FALSE(stop.Requested());
    stop.Request(SIGINT);
    // The second request must change nothing: the number stays SIGINT and the first listener is
    // not called again.
    stop.Request(SIGTERM);
    EXPECT_EQ(stop.SignalNumber(), SIGINT);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    auto c = stop.Subscribe([&] { ++late; });
    EXPECT_EQ(late, 1) << "a line that comes after the stop must stop at once";

    // A moved subscription is still one subscription.
    TFlashStop other;
    int moved = 0;
    // Declared outside the block so that it outlives d. Destroying the moved-from d must not
    // cancel the subscription, nor may the move leave two of them.
    TFlashStop::TSubscription kept;
    {
        auto d = other.Subscribe([&] { ++moved; });
        kept = std::move(d);
    }
    other.Request(SIGTERM);
    EXPECT_EQ(moved, 1);
}

// On a terminal, the progress block stays below the log lines, redrawn in place.
TEST(FlashConsole, OnATerminalTheBlockStaysBelowTheLines)
{
    TPtyLine pty("KORVANA_FLASH_TEST_TTY");
    ASSERT_TRUE(pty.Ok());
    const int slave = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    std::FILE *terminal = ::fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);
    TConsoleSetup setup;
    setup.Human = terminal;
    setup.Errors = terminal;
    setup.Terminal = TerminalInfoOf(slave);
    ASSERT_TRUE(setup.Terminal.IsTerminal);
    // A fixed width makes the line check below independent of the real size of the
    // pseudo-terminal.
    setup.Terminal.Columns = 40;
    {
        TFlashConsole console(setup, {"/dev/ttyUSB0", "/dev/ttyUSB1"});
        ASSERT_TRUE(console.Redraws());
        TDeviceProgress progress;
        progress.Port = "/dev/ttyUSB0";
        progress.Phase = TFlashPhase::Updating;
        // Half of 7680 blocks, which gives the 50% searched for below.
        progress.Blocks = 3840;
        progress.Seconds = 10;
        console.Progress(0, progress);
        console.Redraw();
        console.LogLine("/dev/ttyUSB1: log line");
        console.Finish();
        console.Summary("summary");
    }
    // Closing flushes what stdio still buffers, so the whole drawing is in the pseudo-terminal
    // before it is read.
    std::fclose(terminal);
    std::string shown;
    for (const auto &byte : pty.Read(4096, std::chrono::milliseconds(2000)))
        shown += static_cast<char>(byte);
    // Drawn once, then: up two lines, the log line in the block's place, the block again.
    const std::size_t firstBlock = shown.find("/dev/ttyUSB0  updating   50%");
    // The block has one line per port, so the cursor goes up two lines before the first is erased
    // and replaced by the log line.
    const std::size_t up = shown.find("\x1B[2A\r\x1B[2K/dev/ttyUSB1: log line");
    ASSERT_NE(firstBlock, std::string::npos) << shown;
    ASSERT_NE(up, std::string::npos) << shown;
    EXPECT_LT(firstBlock, up);
    EXPECT_NE(shown.find("/dev/ttyUSB0  updating   50%", up), std::string::npos)
        << "the block again below the line";
    EXPECT_GT(shown.rfind("summary"), shown.rfind("updating")) << "the summary comes below the last drawing";
    // No drawn line is wider than the terminal.
    for (std::size_t start = 0; start < shown.size();) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos)
            end = shown.size();
        std::string line = shown.substr(start, end - start);
        const std::size_t erase = line.rfind("\x1B[2K");
        if (erase != std::string::npos) {
            // Counts only what follows the last erase sequence, which is itself 4 bytes long. The
            // limit of 39 is one less than the 40 columns set above.
            EXPECT_LE(line.size() - erase - 4, 39u) << line;
        }
        start = end + 1;
    }
}

}  // namespace
