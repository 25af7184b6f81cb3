// Where the windows open: whole on a screen that is small for the scale,
// and beside or over the main window at the same place every time.

#include "tests/x11/X11TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string ScaleName(const char *factor)
{
    std::string name = factor;
    std::replace(name.begin(), name.end(), '.', '_');
    return "x" + name;
}

QRect Scaled(const QRect &designed, double scale)
{
    return {QPoint(qRound(designed.x() * scale), qRound(designed.y() * scale)),
            QSize(qRound(designed.width() * scale), qRound(designed.height() * scale))};
}

std::string Text(const QRect &rect)
{
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" + std::to_string(rect.x())
           + "+" + std::to_string(rect.y());
}

// The operator's controls of the visible part, in client coordinates.
struct TDesignedControl {
    const char *Name;
    QRect Place;
};

const TDesignedControl VisibleControls[] = {
    {"imgBanner", BannerArea},
    {"File", FileButtonArea},
    {"Start", StartButtonArea},
    {"Exit", ExitButtonArea},
    {"Info", QRect(574, 347, 44, 58)},
    {"imgGirlColor", QRect(561, 171, 69, 171)},
    {"Label1 (Ver. 1.08)", QRect(572, 420, 43, 13)},
    {"memoNewInfo", QRect(28, 216, 517, 200)},
    {"the whole skin", QRect(0, 0, 632, 446)},
};

// A 1280 x 1024 screen: at 2x the designed place (30, 166) would put the
// window's lower part below the screen.
class ScreenFitTest : public X11Test, public ::testing::WithParamInterface<const char *> {
protected:
    QString Scale() const override { return QString::fromLatin1(GetParam()); }
    QSize Screen() const override { return {1280, 1024}; }

    void ExpectOnScreen(TXWindowId window, const char *what)
    {
        const QRect shown = X().Geometry(window);
        EXPECT_TRUE(ScreenArea.contains(shown)) << what << " at " << Text(shown);
    }

    const QRect ScreenArea{0, 0, 1280, 1024};
};

TEST_P(ScreenFitTest, EveryControlLiesOnTheScreen)
{
    const double scale = ScaleFactor();
    const QRect main = X().Geometry(Main());
    const QSize size = Scaled(QRect(0, 0, 632, 446), scale).size();
    EXPECT_EQ(main.size(), size);
    // Where the designed place fits it stays exactly; else the window moves
    // up just as far as it must.
    const QPoint designed = Scaled(QRect(30, 166, 0, 0), scale).topLeft();
    const QPoint expected(std::min(designed.x(), ScreenArea.width() - size.width()),
                          std::min(designed.y(), ScreenArea.height() - size.height()));
    EXPECT_EQ(main.topLeft(), expected);
    for (const TDesignedControl &control : VisibleControls) {
        const QRect onScreen = Scaled(control.Place, scale).translated(main.topLeft());
        EXPECT_TRUE(ScreenArea.contains(onScreen)) << control.Name << " at " << Text(onScreen);
    }

    const auto terminal = OpenTerminalByKeyboard();
    ASSERT_TRUE(terminal) << "the terminal window did not open";
    ExpectOnScreen(*terminal, "the terminal window");
    const auto dump = OpenDumpWindowFrom(*terminal);
    ASSERT_TRUE(dump);
    ExpectOnScreen(*dump, "the dump window");
    X().Key("Escape");
}

INSTANTIATE_TEST_SUITE_P(Scale, ScreenFitTest, ::testing::Values("1", "1.5", "2"),
                         [](const auto &param) { return ScaleName(param.param); });

// On a screen that fits them: the dump window 50 logical pixels right of
// and below the main window, the terminal centred over it, the first time
// and every time after.
class WindowPlacesTest : public X11Test, public ::testing::WithParamInterface<const char *> {
protected:
    QString Scale() const override { return QString::fromLatin1(GetParam()); }
};

TEST_P(WindowPlacesTest, DumpBesideAndTerminalOverTheMainEveryTime)
{
    const QRect main = X().Geometry(Main());
    const int offset = qRound(50 * ScaleFactor());
    std::vector<QRect> terminalPlaces;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(::testing::Message() << "terminal opening " << opening);
        const auto terminal = OpenTerminalByKeyboard();
        ASSERT_TRUE(terminal) << "the terminal window did not open";
        const QRect place = X().Geometry(*terminal);
        terminalPlaces.push_back(place);
        // Centred in logical pixels: a device pixel or two either way at 2x.
        EXPECT_LE((place.center() - main.center()).manhattanLength(), qRound(2 * ScaleFactor()))
            << "terminal at " << Text(place) << ", main at " << Text(main);
        if (opening == 1) {
            auto dump = OpenDumpWindowFrom(*terminal);
            ASSERT_TRUE(dump);
            EXPECT_EQ(X().Geometry(*dump).topLeft(), main.topLeft() + QPoint(offset, offset))
                << "first opening";
            X().Key("Escape");
            ASSERT_TRUE(X().WaitForNoWindow(DumpWindowName, ReactDeadlineMs, true));
            // DUMP keeps the terminal's focus: Space opens the dump window again.
            ASSERT_TRUE(X().WaitForKeyboard(*terminal, ReactDeadlineMs));
            X().Key("space");
            dump = X().WaitForWindow(DumpWindowName, ReactDeadlineMs, true);
            ASSERT_TRUE(dump) << "the dump window did not open again";
            EXPECT_EQ(X().Geometry(*dump).topLeft(), main.topLeft() + QPoint(offset, offset)) << "after";
            X().Activate(*dump);
            X().Key("Escape");
            ASSERT_TRUE(X().WaitForNoWindow(DumpWindowName, ReactDeadlineMs, true));
        }
        X().Activate(*terminal);
        X().Key("Escape");
        ASSERT_TRUE(X().WaitForNoWindow(TerminalWindowName, ReactDeadlineMs, true));
    }
    EXPECT_EQ(terminalPlaces.front(), terminalPlaces.back());
}

INSTANTIATE_TEST_SUITE_P(Scale, WindowPlacesTest, ::testing::Values("1", "2"),
                         [](const auto &param) { return ScaleName(param.param); });

}  // namespace
