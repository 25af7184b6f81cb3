// What the window manager and the keyboard see: the windows' names and
// sizes, and the main window's tab order walked with real keys.

#include "tests/x11/X11TestSupport.h"

namespace {

using WindowTest = X11Test;

TEST_F(WindowTest, NamesAndSizesAsDesigned)
{
    EXPECT_EQ(X().WmName(Main()), MainWindowName);
    EXPECT_EQ(X().NetWmName(Main()), MainWindowName);
    EXPECT_EQ(X().Geometry(Main()).size(), QSize(632, 446));

    const auto terminal = OpenTerminalByKeyboard();
    ASSERT_TRUE(terminal) << "the terminal window did not open";
    EXPECT_EQ(X().WmName(*terminal), TerminalWindowName);
    EXPECT_EQ(X().NetWmName(*terminal), TerminalWindowName);
    // PanelFace (2, 2, 453 x 179) fits, with no strip below it.
    EXPECT_EQ(X().Geometry(*terminal).size(), QSize(456, 181));

    const auto dump = OpenDumpWindowFrom(*terminal);
    ASSERT_TRUE(dump);
    EXPECT_EQ(X().WmName(*dump), DumpWindowName);
    EXPECT_EQ(X().NetWmName(*dump), DumpWindowName);
    X().Key("Escape");
    EXPECT_TRUE(X().WaitForNoWindow(DumpWindowName, ReactDeadlineMs, true));
    X().Activate(*terminal);
    X().Key("Escape");
    EXPECT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true));
}

// From the status log: memoNewInfo, Memo1, eReciveDatstr, eReciveASCII,
// bbStop, bbCallFormIO, cbIdDevice_Tavrin, cbSelectBaud, cbSelectPort,
// eFileName_News, e_Answer, and round again. Space on bbCallFormIO opens the
// terminal window; each walk starts again from a click into the log.
struct TTabWalk {
    int Tabs;
    bool Back;
};

TEST_F(WindowTest, TabWalksTheWholeOrderBothWays)
{
    const TTabWalk walks[] = {
        {5, false},       // to bbCallFormIO, through Memo1
        {5 + 11, false},  // one whole round more
        {6, true},        // back through the service controls
        {6 + 11, true},   // and a whole round back
    };
    for (const TTabWalk &walk : walks) {
        SCOPED_TRACE(::testing::Message() << walk.Tabs << (walk.Back ? " Shift+Tabs" : " Tabs"));
        X().Click(Main(), OnStatusLog);
        Tabs(walk.Tabs, walk.Back);
        X().Key("space");
        const auto terminal = Activated(X().WaitForWindow(TerminalWindowName, ReactDeadlineMs, true));
        ASSERT_TRUE(terminal) << "the walk from the status log did not reach bbCallFormIO";
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true));
    }
}

// A name typed into the open dialog that names no file: Enter takes it, no
// box of Qt's comes up, and the status log says the file is not usable.
TEST_F(WindowTest, TypedNameThatDoesNotExistEndsInTheLog)
{
    const TXWindowId dialog = OpenFileDialog();
    ASSERT_NE(dialog, 0u);
    X().Type(FWork.filePath(QStringLiteral("no-such-update.kvn")));
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
    std::optional<QStringList> log;
    ASSERT_TRUE(X().WaitUntil(
        [&] {
            log = S().StatusLog(ReactDeadlineMs);
            return log && !log->isEmpty() && log->last() == QStringLiteral("Некорректный файл !");
        },
        ReactDeadlineMs, 250))
        << "the log reads: " << (log ? log->join('|').toStdString() : std::string("(not copied)"));
}

// The picture buttons by keyboard: Ctrl+O, F5 and Alt+X do what a press
// does, and only when a press could.
TEST_F(WindowTest, KeysForFileStartAndExit)
{
    X().Activate(Main());
    X().Key("F5");  // no package yet: Start is not available
    X().Key("o", {"Control_L"});
    auto dialog = Activated(X().WaitForWindow(FileDialogName, ReactDeadlineMs, true));
    ASSERT_TRUE(dialog) << "Ctrl+O opened no file dialog";
    S().PressTaken();
    X().Key("Escape");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));

    X().Activate(Main());
    X().Key("o", {"Control_L"});
    dialog = Activated(X().WaitForWindow(FileDialogName, ReactDeadlineMs, true));
    ASSERT_TRUE(dialog) << "Ctrl+O opened no file dialog the second time";
    X().Type(PackagePath());
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
    const auto before = S().Simulator().RequestReport();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->Commands.isEmpty()) << "F5 without a package sent " << before->Commands.size();

    // F5 runs the update; Ctrl+O and Alt+X do nothing while it runs.
    X().Activate(Main());
    X().Key("F5");
    ASSERT_TRUE(X().WaitUntil(
        [&] {
            const auto report = S().Simulator().RequestReport();
            return report && report->Count("N") > 0;
        },
        ReactDeadlineMs, 100))
        << "F5 started no update";
    X().Key("o", {"Control_L"});
    X().Key("x", {"Alt_L"});
    const auto report = S().WaitForUpdateEnd(UpdateDeadlineMs);
    ASSERT_TRUE(report) << "the update did not end";
    EXPECT_EQ(report->Blocks, 7680);
    EXPECT_FALSE(X().FindWindow(FileDialogName, true)) << "Ctrl+O opened the dialog during the update";
    EXPECT_TRUE(S().ProgramRunning()) << "Alt+X ended the program during the update";

    X().Activate(Main());
    X().Key("x", {"Alt_L"});
    EXPECT_TRUE(S().WaitForProgramExit(ReactDeadlineMs)) << "Alt+X did not close the window";
}

}  // namespace
