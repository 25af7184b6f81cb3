// The same places and keys with a window manager that frames the windows:
// the frames go where the places say, the first time as every time after.

#include "tests/x11/X11TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Places are logical pixels; above 1x a frame's one-pixel border is half a
// logical one, so a place may be off by a device pixel there.
bool Near(QPoint shown, QPoint expected, double scale)
{
    const int slack = scale > 1.0 ? 1 : 0;
    return std::abs(shown.x() - expected.x()) <= slack && std::abs(shown.y() - expected.y()) <= slack;
}

std::string Text(const QRect &rect)
{
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" + std::to_string(rect.x())
           + "+" + std::to_string(rect.y());
}

class FramedTest : public X11Test, public ::testing::WithParamInterface<const char *> {
protected:
    bool FramingWindowManager() const override { return true; }
    QString Scale() const override { return QString::fromLatin1(GetParam()); }
};

TEST_P(FramedTest, FramesWhereThePlacesSay)
{
    const double scale = ScaleFactor();
    const QRect main = X().FrameGeometry(Main());
    ASSERT_NE(main, X().Geometry(Main())) << "no frame around the main window";
    EXPECT_TRUE(Near(main.topLeft(), QPoint(qRound(30 * scale), qRound(166 * scale)), scale)) << Text(main);
    const int offset = qRound(50 * scale);
    std::vector<QRect> terminalFrames;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(::testing::Message() << "terminal opening " << opening);
        const auto terminal = OpenTerminalByKeyboard();
        ASSERT_TRUE(terminal) << "the terminal window did not open";
        ASSERT_TRUE(X().WaitForKeyboard(*terminal, ReactDeadlineMs));
        const QRect frame = X().FrameGeometry(*terminal);
        terminalFrames.push_back(frame);
        EXPECT_LE((frame.center() - main.center()).manhattanLength(), qRound(2 * scale))
            << "terminal frame " << Text(frame) << ", main frame " << Text(main);
        if (opening == 1) {
            for (int dumpOpening = 1; dumpOpening <= 2; ++dumpOpening) {
                SCOPED_TRACE(::testing::Message() << "dump opening " << dumpOpening);
                if (dumpOpening == 1) {
                    ASSERT_TRUE(OpenDumpWindowFrom(*terminal));
                } else {
                    ASSERT_TRUE(X().WaitForKeyboard(*terminal, ReactDeadlineMs));
                    X().Key("space");  // DUMP keeps the terminal's focus
                }
                const auto dump = X().WaitForWindow(DumpWindowName, ReactDeadlineMs, true);
                ASSERT_TRUE(dump);
                // Settled: the manager has framed it and the program has seen where.
                QRect dumpFrame;
                X().WaitUntil([&] { return (dumpFrame = X().FrameGeometry(*dump)) != X().Geometry(*dump); },
                              ReactDeadlineMs);
                EXPECT_TRUE(Near(dumpFrame.topLeft(), main.topLeft() + QPoint(offset, offset), scale))
                    << "dump frame " << Text(dumpFrame) << ", main frame " << Text(main);
                X().Activate(*dump);
                X().Key("Escape");
                ASSERT_TRUE(X().WaitForNoWindow(DumpWindowName, ReactDeadlineMs, true));
            }
        }
        X().Activate(*terminal);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true));
    }
    EXPECT_EQ(terminalFrames.front().size(), terminalFrames.back().size());
    EXPECT_TRUE(Near(terminalFrames.front().topLeft(), terminalFrames.back().topLeft(), scale))
        << Text(terminalFrames.front()) << " then " << Text(terminalFrames.back());
}

INSTANTIATE_TEST_SUITE_P(Scale, FramedTest, ::testing::Values("1", "2"), [](const auto &param) {
    std::string name = param.param;
    return "x" + name;
});

// At 2x on 1280 x 1024 the main window's frame, title strip included, lies on the screen.
class FramedScreenFitTest : public X11Test {
protected:
    bool FramingWindowManager() const override { return true; }
    QString Scale() const override { return QStringLiteral("2"); }
    QSize Screen() const override { return {1280, 1024}; }
};

TEST_F(FramedScreenFitTest, TheFrameLiesOnTheScreen)
{
    QRect frame;
    EXPECT_TRUE(X().WaitUntil(
        [&] {
            frame = X().FrameGeometry(Main());
            return QRect(0, 0, 1280, 1024).contains(frame) && frame != X().Geometry(Main());
        },
        ReactDeadlineMs))
        << "main frame at " << Text(frame);
    // Just enough: within a logical pixel (two device pixels) of the bottom.
    EXPECT_GE(frame.bottom(), 1023 - 2) << "moved further than it must: " << Text(frame);
}

}  // namespace
