// What the window manager and the keyboard see: the windows' names and
// sizes, and the main window's tab order walked with real keys.

#include "tests/x11/X11TestSupport.h"

#include "sim/LineSpeed.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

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
    ASSERT_TRUE(WaitForLastLogLine(QStringLiteral("Некорректный файл !"), log))
        << "the log reads: " << LogText(log);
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

// Where the white fields of a dialog begin, top to bottom, along a line
// three quarters across: the path, the device list, the line settings.
std::vector<int> WhiteFieldTops(const QImage &shot)
{
    std::vector<int> tops;
    const int x = shot.width() * 3 / 4;
    bool white = false;
    for (int y = 0; y < shot.height(); ++y) {
        const bool now = shot.pixel(x, y) == qRgb(255, 255, 255);
        if (now && !white)
            tops.push_back(y);
        white = now;
    }
    return tops;
}

// CONFIG by keys. A path typed that names nothing is still saved. The title
// names the COM name chosen, and the fields below the status line stay where
// they were when the status grows (COM2's long path against COM1's short
// one), so the next click lands where the operator saw the field.
TEST_F(WindowTest, ConfigTitleFollowsTheChoiceAndTheFieldsStayPut)
{
    const auto terminal = OpenTerminalByKeyboard();
    ASSERT_TRUE(terminal) << "the terminal window did not open";
    Tabs(4, false);  // CONFIG, the terminal's second button
    X().Key("space");
    auto config = X().WaitForWindow(ConfigDialogName, ReactDeadlineMs, true);
    ASSERT_TRUE(config) << "the CONFIG dialog did not open";
    ASSERT_TRUE(X().WaitForKeyboard(*config, ReactDeadlineMs));
    // Words with blanks between them: the status takes more lines for it.
    const QString adapter =
        QStringLiteral("/media/operator/line of the test bench two/adapter not plugged in yet");
    X().Key("Down");  // COM2
    Tabs(2, false);   // from the name box to the device's path
    X().Type(adapter);
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(ConfigDialogName, ReactDeadlineMs, true)) << "OK did not save the path";
    QFile ports(FWork.filePath(QStringLiteral(".home/config/korvana/ports.conf")));
    ASSERT_TRUE(ports.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(ports.readAll()).contains(adapter));

    // CONFIG keeps the terminal's focus: Space opens it again, on COM1.
    ASSERT_TRUE(X().WaitForKeyboard(*terminal, ReactDeadlineMs));
    X().Key("space");
    config = X().WaitForWindow(ConfigDialogName, ReactDeadlineMs, true);
    ASSERT_TRUE(config) << "the CONFIG dialog did not open again";
    EXPECT_EQ(X().NetWmName(*config), ConfigDialogName + QStringLiteral(" COM1"));
    ASSERT_TRUE(X().WaitForKeyboard(*config, ReactDeadlineMs));
    const QRect place = X().Geometry(*config);
    // Drawn: its bottom corners show the dialog's own light grey, and the
    // fields stand where they stood a moment before.
    const auto drawn = [](const QImage &shot) {
        for (const QPoint corner :
             {QPoint(2, shot.height() - 3), QPoint(shot.width() - 3, shot.height() - 3)}) {
            const QColor colour = shot.pixelColor(corner);
            if (colour.red() != colour.green() || colour.green() != colour.blue() || colour.red() < 200)
                return false;
        }
        return true;
    };
    std::vector<int> before;
    ASSERT_TRUE(X().WaitUntil(
        [&] {
            const QImage shot = X().Grab(*config);
            const std::vector<int> tops = WhiteFieldTops(shot);
            const bool settled = drawn(shot) && tops.size() >= 3 && tops == before;
            before = tops;
            return settled;
        },
        ReactDeadlineMs, 200));
    X().Key("Down");  // COM2
    ASSERT_TRUE(
        X().WaitUntil([&] { return X().NetWmName(*config) == ConfigDialogName + QStringLiteral(" COM2"); },
                      ReactDeadlineMs))
        << "the title reads " << X().NetWmName(*config).toStdString();
    EXPECT_EQ(X().Geometry(*config), place);
    std::vector<int> after;
    EXPECT_TRUE(X().WaitUntil([&] { return (after = WhiteFieldTops(X().Grab(*config))) == before; },
                              ReactDeadlineMs, 200))
        << "the fields moved: their tops were at " << ::testing::PrintToString(before) << ", now at "
        << ::testing::PrintToString(after);
    X().Key("Escape");
    EXPECT_TRUE(X().WaitForNoWindow(ConfigDialogName, ReactDeadlineMs, true));
}

// A bare X session has no window manager to give a window the keyboard: the
// main window takes it at start, each dialog as it shows, and the main
// window again when the dialog closes; with a window manager (one that
// gives a window the keyboard when it maps, and nothing when it goes) the
// keys work the same. The pointer stays off the windows, so no key reaches
// one only for lying under it, and the test never hands the keyboard over.
class KeyboardTest : public X11Test, public ::testing::WithParamInterface<bool> {
protected:
    bool FramingWindowManager() const override { return GetParam(); }
};

TEST_P(KeyboardTest, CtrlOF5AndAltXWithoutAClick)
{
    const QPoint offTheWindows = -X().Geometry(Main()).topLeft() + QPoint(2, 2);
    X().MoveTo(Main(), offTheWindows);
    ASSERT_TRUE(X().WaitForKeyboard(Main(), ReactDeadlineMs)) << "the main window did not take the keyboard";
    X().Key("o", {"Control_L"});
    auto dialog = X().WaitForWindow(FileDialogName, ReactDeadlineMs, true);
    ASSERT_TRUE(dialog) << "Ctrl+O at start opened nothing";
    S().PressTaken();
    ASSERT_TRUE(X().WaitForKeyboard(*dialog, ReactDeadlineMs)) << "the file dialog did not take the keyboard";
    X().Key("Escape");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));

    // The terminal window, opened and closed by keys, gives the keyboard back too.
    ASSERT_TRUE(X().WaitForKeyboard(Main(), ReactDeadlineMs)) << "the keyboard did not come back";
    Tabs(5, false);
    X().Key("space");
    const auto terminal = X().WaitForWindow(TerminalWindowName, ReactDeadlineMs, true);
    ASSERT_TRUE(terminal) << "bbCallFormIO was not reached";
    ASSERT_TRUE(X().WaitForKeyboard(*terminal, ReactDeadlineMs));
    X().Key("Escape");
    ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true));

    ASSERT_TRUE(X().WaitForKeyboard(Main(), ReactDeadlineMs)) << "the keyboard did not come back";
    X().Key("o", {"Control_L"});
    dialog = X().WaitForWindow(FileDialogName, ReactDeadlineMs, true);
    ASSERT_TRUE(dialog) << "Ctrl+O after the dialogs closed opened nothing";
    ASSERT_TRUE(X().WaitForKeyboard(*dialog, ReactDeadlineMs));
    X().Type(PackagePath());
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";

    ASSERT_TRUE(X().WaitForKeyboard(Main(), ReactDeadlineMs));
    X().Key("F5");
    const auto report = S().WaitForUpdateEnd(UpdateDeadlineMs);
    ASSERT_TRUE(report) << "F5 ran no update";
    EXPECT_EQ(report->Blocks, 7680);
    ASSERT_TRUE(X().WaitUntil([&] { return S().BannerShows(S().Looks().BannerColour); }, ReactDeadlineMs));
    X().Key("x", {"Alt_L"});
    EXPECT_TRUE(S().WaitForProgramExit(ReactDeadlineMs)) << "Alt+X did not close the window";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, KeyboardTest, ::testing::Bool(),
                         [](const auto &param) { return std::string(param.param ? "Framing" : "None"); });

// Nothing of a run stays in the user's folders: the file dialog, used and
// left, writes no history (QtProject.conf) or anything else.
TEST_F(WindowTest, FileDialogKeepsNoHistory)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(OpenFileDialog(), 0u);
        X().Type(PackagePath());
        X().Key("Return");
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
        ASSERT_TRUE(WaitForPackageShown());
    }
    X().Activate(Main());
    X().Key("x", {"Alt_L"});
    ASSERT_TRUE(S().WaitForProgramExit(ReactDeadlineMs)) << "Alt+X did not close the window";
    QStringList written;
    QDirIterator files(FWork.filePath(QStringLiteral(".home")), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        written << files.next();
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
}

// The dump window at 1x, 1.5x and 2x: its three columns show all 16 rows.
// The memos are white bold text on teal; a row is a band of lines with
// white in it, and each column's teal area holds 16 whole bands.
class DumpWindowScaleTest : public X11Test, public ::testing::WithParamInterface<const char *> {
protected:
    QString Scale() const override { return QString::fromLatin1(GetParam()); }
};

// The teal areas with white text in them, left to right, as (x range).
struct TTealArea {
    int Left, Right, Top, Bottom;
};

std::vector<TTealArea> TextAreas(const QImage &shot)
{
    const QRgb teal = qRgb(0, 128, 128);
    // Columns where a tall run of teal stands: a memo, not a heading's letters.
    std::vector<TTealArea> areas;
    int runLeft = -1;
    const auto tealHeight = [&](int x) {
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            count += shot.pixel(x, y) == teal ? 1 : 0;
        return count;
    };
    for (int x = 0; x <= shot.width(); ++x) {
        const bool memo = x < shot.width() && tealHeight(x) > shot.height() / 4;
        if (memo && runLeft < 0)
            runLeft = x;
        if (!memo && runLeft >= 0) {
            // The longest run of lines with no grey in them: the memo, between
            // its frame, the heading above it and the base address edit below.
            TTealArea area{runLeft, x - 1, 0, -1};
            const auto memoLine = [&](int y) {
                for (int i = runLeft; i < x; ++i) {
                    const QRgb pixel = shot.pixel(i, y);
                    if (qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel) && qRed(pixel) < 250)
                        return false;
                }
                return true;
            };
            for (int y = 0, runTop = -1; y <= shot.height(); ++y) {
                const bool inMemo = y < shot.height() && memoLine(y);
                if (inMemo && runTop < 0)
                    runTop = y;
                if (!inMemo && runTop >= 0) {
                    if (y - 1 - runTop > area.Bottom - area.Top)
                        area = {runLeft, x - 1, runTop, y - 1};
                    runTop = -1;
                }
            }
            areas.push_back(area);
            runLeft = -1;
        }
    }
    return areas;
}

// Bands of lines with white pixels in them (not the yellow of the base
// address edit below), each closed by a line without white inside the area.
int TextRows(const QImage &shot, const TTealArea &area)
{
    int rows = 0;
    bool inRow = false;
    for (int y = area.Top; y <= area.Bottom; ++y) {
        bool white = false;
        for (int x = area.Left; x <= area.Right && !white; ++x)
            white = qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 200
                    && qBlue(shot.pixel(x, y)) > 200;
        if (white)
            inRow = true;
        else if (inRow) {
            ++rows;
            inRow = false;
        }
    }
    return rows;  // a band cut off at the bottom is not counted
}

TEST_P(DumpWindowScaleTest, AllSixteenRowsInEveryColumn)
{
    const auto terminal = OpenTerminalByKeyboard();
    ASSERT_TRUE(terminal) << "the terminal window did not open";
    const auto dump = OpenDumpWindowFrom(*terminal);
    ASSERT_TRUE(dump);
    std::vector<TTealArea> areas;
    QImage shot;
    std::vector<int> rows;
    const bool shown = X().WaitUntil(
        [&] {
            shot = X().Grab(*dump);
            areas = TextAreas(shot);
            rows.clear();
            for (const TTealArea &area : areas)
                rows.push_back(TextRows(shot, area));
            return areas.size() == 3 && std::count(rows.begin(), rows.end(), 16) == 3;
        },
        ReactDeadlineMs, 200);
    std::string seen;
    for (const int count : rows)
        seen += std::to_string(count) + " ";
    EXPECT_TRUE(shown) << areas.size() << " text columns, rows in each: " << seen;
    X().Key("Escape");
}

INSTANTIATE_TEST_SUITE_P(Scale, DumpWindowScaleTest, ::testing::Values("1", "1.5", "2"),
                         [](const auto &param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return "x" + name;
                         });

// The display goes mid-update, the X server itself or the program's
// connection to it (a window manager's kill): Qt ends the program, and the
// line is left as it was found: not exclusive, at the speed it had (the
// simulator's pty starts at 9600 bit/s), not the update's 57600.
class DisplayLossTest : public X11Test, public ::testing::WithParamInterface<const char *> {};

TEST_P(DisplayLossTest, MidUpdateLeavesTheLineAsFound)
{
    const TXWindowId dialog = OpenFileDialog();
    ASSERT_NE(dialog, 0u);
    X().Type(PackagePath());
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
    ASSERT_TRUE(S().HoverLights(OnStart, &TKorvanaSession::StartHighlighted, ReactDeadlineMs));
    S().PressButton(OnStart);
    ASSERT_TRUE(X().WaitUntil(
        [&] {
            const auto report = S().Simulator().RequestReport();
            return report && report->Count("N") >= 300;
        },
        UpdateDeadlineMs, 100))
        << "the update did not get going";

    if (std::string(GetParam()) == "XServerGone")
        S().KillDisplay();
    else
        S().KillClientOf(Main());
    ASSERT_TRUE(S().WaitForProgramExit(ShowDeadlineMs)) << "the program did not end";
    EXPECT_FALSE(S().ProgramCrashed()) << "the program crashed: " << S().ProgramOutput().toStdString();
    EXPECT_EQ(S().ProgramExitCode(), 1);

    const int fd = ::open(QFile::encodeName(S().PortPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    int exclusive = -1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0) << std::strerror(errno);
    EXPECT_EQ(exclusive, 0) << "the line is still exclusive";
    EXPECT_EQ(ReadLineSpeed(fd).value_or(0), 9600u) << "the line is not back at its speed";
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Display, DisplayLossTest, ::testing::Values("XServerGone", "XKillClient"),
                         [](const auto &param) { return std::string(param.param); });

}  // namespace
