// The operator's paths through modal windows with real mouse and keys: after
// any of them the picture buttons answer hover and press at once.

#include "tests/x11/X11TestSupport.h"

#include <QDir>

namespace {

class OperatorPathTest;
using PathSteps = void (OperatorPathTest::*)();

struct OperatorPath {
    const char *Name;
    PathSteps Steps;
};

class OperatorPathTest : public X11Test, public ::testing::WithParamInterface<OperatorPath> {
public:
    // File, the package's path typed into the name box, Enter; then Start.
    void FileEnterStart()
    {
        const XWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        X().type(PackagePath());
        X().key("Return");
        ASSERT_TRUE(X().waitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
        ExpectStartRunsTheUpdate();
    }

    // File, Esc; then File again.
    void FileEscFile()
    {
        ASSERT_NE(OpenFileDialog(), 0u);
        X().key("Escape");
        ASSERT_TRUE(X().waitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(S().hoverLights(OnFile, &KorvanaSession::fileHighlighted, ReactDeadlineMs))
            << "File did not light up under the mouse after Esc";
        ASSERT_NE(OpenFileDialog(), 0u) << "a second press of File opened no dialog";
        X().key("Escape");
        ASSERT_TRUE(X().waitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    }

    // File, a double-click on sample.kvn in the dialog's list; then Start.
    void FileDoubleClickStart()
    {
        const XWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        const auto item = FindListedFile(dialog);
        ASSERT_TRUE(item) << "sample.kvn not found in the dialog's list";
        X().doubleClick(dialog, *item);
        ASSERT_TRUE(X().waitForNoWindow(FileDialogName, ReactDeadlineMs, true)) << "the dialog stayed";
        ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
        ExpectStartRunsTheUpdate();
    }

    // The terminal window opened from the keyboard, its dump window opened
    // with a click on DUMP and closed, the terminal closed; then Start.
    void TerminalOpenCloseStart()
    {
        const XWindowId dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u);
        X().type(PackagePath());
        X().key("Return");
        ASSERT_TRUE(X().waitForNoWindow(FileDialogName, ReactDeadlineMs, true));
        ASSERT_TRUE(WaitForPackageShown());
        const auto terminal = OpenTerminalByKeyboard();
        ASSERT_TRUE(terminal) << "the terminal window did not open";
        OpenDumpWindowFrom(*terminal);
        X().key("Escape");
        ASSERT_TRUE(X().waitForNoWindow(DumpWindowName, ReactDeadlineMs, true)) << "the dump window stayed";
        X().activate(*terminal);
        X().key("Escape");
        ASSERT_TRUE(X().waitForNoWindow(TerminalWindowName, ReactDeadlineMs, true)) << "the terminal stayed";
        ExpectStartRunsTheUpdate();
    }

private:
    // The dialog lists the folder's one package in its white list: the
    // text nearest above the list's middle.
    std::optional<QPoint> FindListedFile(XWindowId dialog)
    {
        std::optional<QPoint> found;
        X().waitUntil([&] {
            const QImage shot = X().grab(dialog);
            found = FirstListRow(shot);
            return found.has_value();
        }, ReactDeadlineMs, 100);
        return found;
    }

    static std::optional<QPoint> FirstListRow(const QImage &shot)
    {
        // The list is the widest run of white pixels across the middle row.
        const int middle = shot.height() / 2;
        int bestLeft = -1, bestWidth = 0;
        for (int x = 0, runStart = -1; x <= shot.width(); ++x) {
            const bool white = x < shot.width() && shot.pixel(x, middle) == qRgb(255, 255, 255);
            if (white && runStart < 0)
                runStart = x;
            if (!white && runStart >= 0) {
                if (x - runStart > bestWidth) {
                    bestWidth = x - runStart;
                    bestLeft = runStart;
                }
                runStart = -1;
            }
        }
        if (bestWidth < 100)
            return std::nullopt;
        // Upwards from the middle, the first row with text is the last
        // listed entry, here the only one.
        for (int y = middle; y > 0; --y) {
            for (int x = bestLeft; x < bestLeft + bestWidth / 2; ++x) {
                if (qGray(shot.pixel(x, y)) < 100)
                    return QPoint(x + 2, y);
            }
        }
        return std::nullopt;
    }
};

TEST_P(OperatorPathTest, ButtonsAnswerAtOnce)
{
    (this->*GetParam().Steps)();
    EXPECT_TRUE(S().programRunning()) << S().programOutput().toStdString();
}

const OperatorPath Paths[] = {
    {"FileEnterStart", &OperatorPathTest::FileEnterStart},
    {"FileEscFile", &OperatorPathTest::FileEscFile},
    {"FileDoubleClickStart", &OperatorPathTest::FileDoubleClickStart},
    {"TerminalOpenCloseStart", &OperatorPathTest::TerminalOpenCloseStart},
};

INSTANTIATE_TEST_SUITE_P(RealInput, OperatorPathTest, ::testing::ValuesIn(Paths),
                         [](const auto &row) { return std::string(row.param.Name); });

} // namespace
