// The flasher's hold on a line, over pseudo-terminals: the reasons a port
// does not open, and a line let go as it was found.

#include "TempTree.h"

#include "tests/support/PtyLine.h"
#include "tools/flash/PortHold.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// Opens pseudo-terminals through TPortHold and checks which error a refused open gives, and how
// the line is set while held and after its release. The settings are read through the master end,
// which on Linux shows those of the slave, so the tests can look at the line without opening it a
// second time.
TEST(PortHold, ReasonsAPortDoesNotOpen)
{
    TTempTree tree;
    const auto file = tree.File("not-a-line", "x");
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    TPortError error = TPortError::None;
    int systemError = 0;
    // Stays in scope to the end of the test, which is what makes the same path Busy in the table
    // below.
    TPortHold first = TPortHold::Open(pty.SlavePath(), 9600, error, systemError);
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(error, TPortError::None);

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
        const TPortHold hold = TPortHold::Open(c.Path, 9600, error, systemError);
        EXPECT_FALSE(hold.Held()) << c.Path;
        EXPECT_EQ(error, c.Error) << c.Path;
    }
}

TEST(PortHold, LineLetGoAsItWasFoundAndOpenAgain)
{
    TPtyLine pty;
    ASSERT_TRUE(pty.Ok());
    termios found{};
    ASSERT_EQ(tcgetattr(pty.Master(), &found), 0);
    // Line editing, echo and 4800 baud all differ from what the hold sets, so a restore that did
    // nothing would be noticed.
    found.c_lflag |= ICANON | ECHO;
    cfsetspeed(&found, B4800);
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &found), 0);

    TPortError error = TPortError::None;
    int systemError = 0;
    TPortHold hold = TPortHold::Open(pty.SlavePath(), 19200, error, systemError);
    ASSERT_TRUE(hold.Held());
    termios held{};
    ASSERT_EQ(tcgetattr(pty.Master(), &held), 0);
    EXPECT_EQ(held.c_lflag & (ICANON | ECHO), 0u) << "raw while held";
    TLineSettings settings;
    ASSERT_EQ(PortReadLineSettings(hold.Handle(), settings), TPortError::None);
    EXPECT_EQ(settings.BaudRate, 19200u);
    EXPECT_EQ(settings.ByteSize, 8u);
    EXPECT_EQ(hold.SetSpeed(57600), TPortError::None);
    ASSERT_EQ(PortReadLineSettings(hold.Handle(), settings), TPortError::None);
    EXPECT_EQ(settings.BaudRate, 57600u);

    // Moved, the hold is still one hold.
    TPortHold moved = std::move(hold);
    // The moved-from hold must give up its claim, or two objects would answer for one line.
    EXPECT_FALSE(hold.Held());
    moved.Release();
    // A second release must change nothing: the settings are read only after both calls.
    moved.Release();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.Master(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO);
    EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B4800));

    // Both earlier holds are still in scope, so the line must have been freed by Release and not
    // by a destructor.
    const TPortHold again = TPortHold::Open(pty.SlavePath(), 9600, error, systemError);
    EXPECT_TRUE(again.Held()) << "not free after the release";
}

} // namespace
