// The operator's paths through modal windows with real mouse and keys: after
// any of them the picture buttons answer hover and press at once.

#include "tests/x11/X11TestSupport.h"

#include <QDir>
#include <QFile>

#include <ostream>

namespace {

class OperatorPathTest;
using TPathSteps = void (OperatorPathTest::*)();

struct TOperatorPath {
    const char *Name;
    TPathSteps Steps;
};

// gtest names the row by this, also in ctest's list.
void PrintTo(const TOperatorPath &path, std::ostream *out)
{
    *out << path.Name;
}

class OperatorPathTest : public X11Test, public ::testing::WithParamInterface<TOperatorPath> {
public:
    // File, the package's path typed into the name box, Enter; then Start.
    void FileEnterStart()
    {
        ASSERT_NO_FATAL_FAILURE(LoadPackageByTyping());
        ExpectStartRunsTheUpdate();
    }

    // File, Esc; then File again.
    void FileEscFile()
    {
        ASSERT_NE(OpenFileDialog(), 0u);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(S().HoverLights(OnFile, &TKorvanaSession::FileHighlighted, ReactDeadlineMs))
            << "File did not light up under the mouse after Esc";
        ASSERT_NE(OpenFileDialog(), 0u) << "a second press of File opened no dialog";
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    }

    // File, a click on Cancel; then File again.
    void FileCancelFile()
    {
        const TXWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        std::optional<QPoint> cancel;
        ASSERT_TRUE(X().WaitUntil([&] { return (cancel = S().CancelButton(dialog)).has_value(); },
                                  ReactDeadlineMs, 100))
            << "no Cancel button found";
        X().Click(dialog, *cancel);
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(S().HoverLights(OnFile, &TKorvanaSession::FileHighlighted, ReactDeadlineMs))
            << "File did not light up under the mouse after Cancel";
        ASSERT_NE(OpenFileDialog(), 0u) << "a second press of File opened no dialog";
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    }

    // File, a double-click on sample.kvn in the dialog's list; then Start.
    void FileDoubleClickStart()
    {
        const TXWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        const auto item = FindListedFile(dialog);
        ASSERT_TRUE(item) << "sample.kvn not found in the dialog's list";
        // The operator double-clicks the file once it shows as selected: a
        // click while the dialog still settles its freshly read folder may
        // leave it unselected, and then the operator clicks it again.
        ASSERT_TRUE(X().WaitUntil(
            [&] {
                X().Click(dialog, *item);
                return X().WaitUntil([&] { return S().FileRowSelected(dialog, *item); }, 1000, 100);
            },
            ReactDeadlineMs, 0))
            << "a click on sample.kvn never selected it";
        X().DoubleClick(dialog, *item);
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
        ExpectStartRunsTheUpdate();
    }

    // The terminal window opened from the keyboard, its dump window opened
    // with a click on DUMP and closed, the terminal closed; then Start.
    void TerminalOpenCloseStart()
    {
        ASSERT_NO_FATAL_FAILURE(LoadPackageByTyping());
        const auto terminal = OpenTerminalByKeyboard();
        ASSERT_TRUE(terminal) << "the terminal window did not open";
        OpenDumpWindowFrom(*terminal);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(DumpWindowName, ReactDeadlineMs, true)) << "the dump window stayed";
        X().Activate(*terminal);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true)) << "the terminal stayed";
        ExpectStartRunsTheUpdate();
    }

    // CONFIG from the terminal: COM2 chosen in the dialog and a device typed
    // in (a link to the simulator's line, standing for an adapter's by-id
    // name), OK; the terminal closed; COM2 from the girl's right-button menu;
    // then Start runs the update on COM2.
    void ConfigAssignCom2MenuStart()
    {
        // The adapter is a second simulated device: the update must reach it, not COM1's.
        TSimulatorProcess adapterDevice;
        ASSERT_TRUE(adapterDevice.Start()) << adapterDevice.ErrorText().toStdString();
        const QString adapter = FWork.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART-if00-port0"));
        ASSERT_TRUE(QFile::link(adapterDevice.SlavePath(), adapter));
        ASSERT_NO_FATAL_FAILURE(LoadPackageByTyping());

        const auto terminal = OpenTerminalByKeyboard();
        ASSERT_TRUE(terminal) << "the terminal window did not open";
        // CONFIG is the terminal's second button: four Tabs from e_Send.
        Tabs(4, false);
        X().Key("space");
        const auto config = Activated(X().WaitForWindow(ConfigDialogName, ReactDeadlineMs, true));
        ASSERT_TRUE(config) << "the CONFIG dialog did not open";
        // The name box has the focus: Down chooses COM2; two Tabs reach the device's path.
        X().Key("Down");
        Tabs(2, false);
        X().Type(adapter);
        X().Key("Return");
        ASSERT_TRUE(X().WaitForNoWindow(ConfigDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        X().Activate(*terminal);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true)) << "the terminal stayed";

        // The girl's menu, drawn over the window where the right button went
        // down: COM1 is its first item, COM2 the second.
        const QRect menuArea(OnGirl.x() + 2, OnGirl.y() + 2, 24, 40);
        const QImage before = S().MainArea(menuArea);
        X().Click(Main(), OnGirl, 3);
        ASSERT_TRUE(X().WaitUntil([&] { return S().MainArea(menuArea) != before; }, ReactDeadlineMs))
            << "no menu under the right button";
        X().Key("Down");
        X().Key("Down");
        X().Key("Return");

        ASSERT_TRUE(S().HoverLights(OnStart, &TKorvanaSession::StartHighlighted, ReactDeadlineMs))
            << "Start did not light up under the mouse";
        S().PressButton(OnStart);
        std::optional<TSimReport> report;
        const auto ended = [&] {
            report = adapterDevice.RequestReport();
            return report && report->Commands.size() >= 2 && report->Commands.last() == QStringLiteral("H05")
                   && report->Commands.at(report->Commands.size() - 2) == QStringLiteral("m");
        };
        ASSERT_TRUE(X().WaitUntil(ended, UpdateDeadlineMs, 250)) << "the update did not reach COM2's device";
        EXPECT_EQ(report->Blocks, 7680);
        const auto first = S().Simulator().RequestReport();
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->Commands.isEmpty()) << "COM1's device got requests";
        adapterDevice.Stop();
    }

private:
    // File, the package's path typed into the name box, Enter: the package shows.
    void LoadPackageByTyping()
    {
        const TXWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        X().Type(PackagePath());
        X().Key("Return");
        ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
    }

    std::optional<QPoint> FindListedFile(TXWindowId dialog)
    {
        std::optional<QPoint> found;
        X().WaitUntil([&] { return (found = S().ListedFile(dialog)).has_value(); }, ReactDeadlineMs, 100);
        return found;
    }
};

TEST_P(OperatorPathTest, ButtonsAnswerAtOnce)
{
    (this->*GetParam().Steps)();
    EXPECT_TRUE(S().ProgramRunning()) << S().ProgramOutput().toStdString();
}

const TOperatorPath Paths[] = {
    {"FileEnterStart", &OperatorPathTest::FileEnterStart},
    {"FileEscFile", &OperatorPathTest::FileEscFile},
    {"FileCancelFile", &OperatorPathTest::FileCancelFile},
    {"FileDoubleClickStart", &OperatorPathTest::FileDoubleClickStart},
    {"TerminalOpenCloseStart", &OperatorPathTest::TerminalOpenCloseStart},
    {"ConfigAssignCom2MenuStart", &OperatorPathTest::ConfigAssignCom2MenuStart},
};

INSTANTIATE_TEST_SUITE_P(RealInput, OperatorPathTest, ::testing::ValuesIn(Paths),
                         [](const auto &row) { return std::string(row.param.Name); });

}  // namespace
