// Progress: the phases of the update's steps, and both views.

#include "FlashRunSupport.h"

#include "tools/flash/FlashConsole.h"
#include "tools/flash/ProgressView.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The phases of the update's own steps carry the step table's names.
TEST(ProgressPhase, StepsAreNamedByTheUpdatesTable)
{
    for (const TUpdateStepRow &row : UpdateSteps)
        EXPECT_EQ(PhaseName(PhaseOf(row.Step)), row.Name);
    EXPECT_EQ(PhaseName(PhaseOf(TUpdateStep::Transfer)), "updating");
    EXPECT_EQ(PhaseName(TFlashPhase::Waiting), "waiting");
    EXPECT_EQ(PhaseName(TFlashPhase::Done), "done");
}

TEST(ProgressLine, PercentBlocksRateAndTimeLeft)
{
    const TDeviceProgress progress{"/dev/ttyUSB0", TFlashPhase::Updating, 3840, 7680, 20.0};
    // 3840 blocks of 16 bytes in 20 s: 3072 B/s; the other half takes 20 s more.
    EXPECT_EQ(ProgressLine(progress), "/dev/ttyUSB0  updating   50%  3840/7680 blocks  3072 B/s  0:20 left");
    const TDeviceProgress start{"COM1", TFlashPhase::Opening, 0, 7680, 0.4};
    EXPECT_EQ(ProgressLine(start), "COM1  opening    0%  0/7680 blocks  -- B/s  --:-- left");
    const TDeviceProgress done{"COM1", TFlashPhase::Done, 7680, 7680, 45.0};
    EXPECT_EQ(ProgressLine(done), "COM1  done  100%  7680/7680 blocks  2731 B/s  0:00 left");
    // 7604 blocks to go at 60/76 s each: 6003 s.
    const TDeviceProgress slow{"COM1", TFlashPhase::Updating, 76, 7680, 60.0};
    EXPECT_NE(ProgressLine(slow).find("100:03 left"), std::string::npos) << ProgressLine(slow);
}

TEST(RedrawProgress, OneLinePerDeviceRewrittenInPlace)
{
    const std::vector<TDeviceProgress> devices = {
        {"COM1", TFlashPhase::Updating, 768, 7680, 4.0},
        {"COM2", TFlashPhase::Identity, 0, 7680, 1.0},
    };
    const std::string first = RedrawProgress(devices, 0, 0);
    EXPECT_EQ(first,
              "\r\x1B[2K" + ProgressLine(devices[0]) + "\n\r\x1B[2K" + ProgressLine(devices[1]) + "\n");
    const std::string again = RedrawProgress(devices, 2, 0);
    EXPECT_EQ(again, "\x1B[2A" + first);
    // Cut short of the terminal's last column, so that no line wraps and the count of lines holds.
    const std::string narrow = RedrawProgress(std::span(devices).first(1), 0, 11);
    EXPECT_EQ(narrow, "\r\x1B[2KCOM1  upda\n");
}

// The screen a terminal shows after the text: just the few controls the
// progress block uses (up, erase line, erase below, carriage return).
std::vector<std::string> Screen(const std::string &text)
{
    std::vector<std::string> lines(1);
    std::size_t row = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1B') {
            const std::size_t end = text.find_first_of("AJK", i);
            const std::string argument = text.substr(i + 2, end - i - 2);
            if (text[end] == 'A')
                row -= std::min<std::size_t>(row, argument.empty() ? 1 : std::stoul(argument));
            else if (text[end] == 'J')
                lines.resize(row + 1);
            lines[row].clear();  // every erase here starts at column 0
            i = end;
        } else if (text[i] == '\n') {
            if (++row == lines.size())
                lines.emplace_back();
        } else if (text[i] != '\r') {
            lines[row] += text[i];
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

// A station's devices come and go: each one's summary takes the place of
// its progress line, and no progress line is left behind.
TEST(FlashConsole, DevicesThatComeAndGoLeaveTheirSummaryAndNoStaleLine)
{
    TCapture capture;
    std::FILE *out = capture.File();
    TConsoleSetup setup;
    setup.Human = out;
    setup.Errors = out;
    setup.Terminal = {true, 80};
    TFlashConsole console(setup, {});
    const std::size_t a = console.AddDevice("A");
    const std::size_t b = console.AddDevice("B");
    console.Progress(a, {"A", TFlashPhase::Updating, 768, 7680, 4.0});
    console.Redraw();
    console.RetireDevice(a, "A: updated");
    const std::size_t c = console.AddDevice("C");
    console.Redraw();
    console.RetireDevice(b, "B: device failed");
    console.Redraw();
    console.RetireDevice(c, "C: updated");
    console.Summary("3 devices");
    console.Finish();

    const std::string text = capture.Text();
    EXPECT_EQ(Screen(text),
              (std::vector<std::string>{"A: updated", "B: device failed", "C: updated", "3 devices"}))
        << testing::PrintToString(text);
}

TEST(RedrawProgress, NarrowLinesAreNotCutInsideACharacter)
{
    const std::vector<TDeviceProgress> devices = {{"Порт", TFlashPhase::Waiting, 0, 7680, 0}};
    EXPECT_EQ(RedrawProgress(devices, 0, 4), "\r\x1B[2KПор\n");
}

TEST(PlainProgress, ALineAtEachPhaseAndEveryTenPercent)
{
    TPlainProgress plain;
    std::vector<std::string> lines;
    auto feed = [&](TFlashPhase phase, std::uint32_t blocks) {
        for (std::string &line : plain.Update({"COM1", phase, blocks, 7680, 1.0}))
            lines.push_back(std::move(line));
    };
    feed(TFlashPhase::Opening, 0);
    feed(TFlashPhase::Opening, 0);  // nothing new
    feed(TFlashPhase::Identity, 0);
    for (std::uint32_t block = 1; block <= 1600; ++block)
        feed(TFlashPhase::Updating, block);
    feed(TFlashPhase::Updating, 5000);  // a jump over several tens tells where it landed
    feed(TFlashPhase::Updating, 7680);
    feed(TFlashPhase::Closing, 7680);
    feed(TFlashPhase::Done, 7680);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "COM1: opening",
                         "COM1: identity",
                         "COM1: updating",
                         "COM1: 10%  768/7680 blocks",
                         "COM1: 20%  1536/7680 blocks",
                         "COM1: 60%  5000/7680 blocks",
                         "COM1: 100%  7680/7680 blocks",
                         "COM1: closing",
                         "COM1: done",
                     }));
}

// The update reports its last block with the step after it: the 100 % line
// still comes before "closing", and nothing about progress after it.
TEST(PlainProgress, TheLastBlocksComeBeforeTheStepThatFollowsThem)
{
    TPlainProgress plain;
    std::vector<std::string> lines;
    auto feed = [&](TFlashPhase phase, std::uint32_t blocks) {
        for (std::string &line : plain.Update({"COM1", phase, blocks, 7680, 1.0}))
            lines.push_back(std::move(line));
    };
    feed(TFlashPhase::Updating, 7679);
    feed(TFlashPhase::Closing, 7680);
    feed(TFlashPhase::Done, 7680);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "COM1: updating",
                         "COM1: 90%  7679/7680 blocks",
                         "COM1: 100%  7680/7680 blocks",
                         "COM1: closing",
                         "COM1: done",
                     }));
}

TEST(TerminalInfo, ATerminalAndItsWidthOrNoTerminal)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    size.ws_col = 97;
    size.ws_row = 30;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    const TTerminalInfo terminal = TerminalInfoOf(slave);
    EXPECT_TRUE(terminal.IsTerminal);
    EXPECT_EQ(terminal.Columns, 97u);
    ::close(slave);
    ::close(master);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const TTerminalInfo pipe = TerminalInfoOf(pipeEnds[1]);
    EXPECT_FALSE(pipe.IsTerminal);
    EXPECT_EQ(pipe.Columns, 0u);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
