/*
 * Checks how the picture buttons of the main window answer the mouse. A button is three stacked
 * pictures, and LookOf turns their visibility into one look, which ExpectLooks compares for File,
 * Start and Exit along with the window's highlight flags. Moving the mouse highlights a button if
 * the window's state allows it; pressing shows the pressed picture and starts tmButInfo, whose
 * tick makes the button passive again or, for Exit, closes the window. The press tests therefore
 * hover first, then press, then wait for the timer.
 */
#include "tests/app/AppTestSupport.h"

#include "app/PictureImage.h"
#include "app/StatusLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>

#include <array>
#include <vector>

namespace {

// Points inside each hover zone, on the bare background and on Info.
const QPoint OnFile(570, 45);
const QPoint OnStart(550, 95);
const QPoint OnExit(560, 140);
const QPoint OnBackground(450, 60);
const QPoint OnInfo(595, 375);

// What a user sees of one button. Other covers any mix of visible pictures that the window should
// not show, such as all three hidden.
enum class TLook { Passive, Highlighted, Pressed, Other };

const char *LookName(TLook look)
{
    switch (look) {
    case TLook::Passive: return "passive";
    case TLook::Highlighted: return "highlighted";
    case TLook::Pressed: return "pressed";
    case TLook::Other: break;
    }
    return "other";
}

// Passive shows the zone picture alone, and highlighted shows the highlight in place of the zone.
// Pressed shows the pressed picture while the zone stays visible. The arguments follow the
// numbering _1, _2, _3 of the window's pictures.
TLook LookOf(const TPictureImage *highlight, const TPictureImage *pressed, const TPictureImage *zone)
{
    const bool h = highlight->isVisible(), p = pressed->isVisible(), z = zone->isVisible();
    if (!h && !p && z)
        return TLook::Passive;
    if (h && !p && !z)
        return TLook::Highlighted;
    if (!h && p && z)
        return TLook::Pressed;
    return TLook::Other;
}

struct TLooks {
    TLook File, Start, Exit;
};

TLooks LooksOf(const TFormMain &w)
{
    return {LookOf(w.imgBut_File_1, w.imgBut_File_2, w.imgBut_File_3),
            LookOf(w.imgBut_Start_1, w.imgBut_Start_2, w.imgBut_Start_3),
            LookOf(w.imgBut_Exit_1, w.imgBut_Exit_2, w.imgBut_Exit_3)};
}

void ExpectLooks(const TFormMain &w, TLooks expected, const char *context)
{
    const TLooks actual = LooksOf(w);
    // EXPECT_EQ compares these as pointers, with the names serving the failure message. Equal
    // looks match because both sides come from the same return in LookName, so it must keep
    // returning literals.
    EXPECT_EQ(LookName(actual.File), LookName(expected.File)) << context << ": File";
    EXPECT_EQ(LookName(actual.Start), LookName(expected.Start)) << context << ": Start";
    EXPECT_EQ(LookName(actual.Exit), LookName(expected.Exit)) << context << ": Exit";
    // The flag must agree with the picture: it is set for a highlighted button and clear for a
    // passive or a pressed one.
    EXPECT_EQ(w.FileHighlighted(), expected.File == TLook::Highlighted) << context;
    EXPECT_EQ(w.StartHighlighted(), expected.Start == TLook::Highlighted) << context;
    EXPECT_EQ(w.ExitHighlighted(), expected.Exit == TLook::Highlighted) << context;
}

// Moves are made in order, and Expected is the look after the last of them.
struct THoverCase {
    const char *Name;
    bool StartEnabled;
    bool Idle;
    std::vector<QPoint> Moves;
    TLooks Expected;
};

using PictureButtonTest = MainWindowTest;

TEST_F(PictureButtonTest, HoverRules)
{
    constexpr TLook P = TLook::Passive, H = TLook::Highlighted;
    // Start needs both flags, while File and Exit need Idle alone. "File straight onto Exit" skips
    // the background, so File must turn passive without the mouse ever crossing bare window.
    const THoverCase cases[] = {
        {"background onto File", false, true, {OnBackground, OnFile}, {H, P, P}},
        {"File and back onto the background", false, true, {OnFile, OnBackground}, {P, P, P}},
        {"moving on over highlighted File", false, true, {OnFile, OnFile + QPoint(5, 5)}, {H, P, P}},
        {"File straight onto Exit", false, true, {OnFile, OnExit}, {P, P, H}},
        {"Start before a verified package", false, true, {OnStart}, {P, P, P}},
        {"Start with a verified package", true, true, {OnStart}, {P, H, P}},
        {"File while a procedure runs", true, false, {OnFile}, {P, P, P}},
        {"Start while a procedure runs", true, false, {OnStart}, {P, P, P}},
        {"Exit while a procedure runs", true, false, {OnExit}, {P, P, P}},
        {"Info", true, true, {OnInfo}, {P, P, P}},
    };
    CreateWindows();
    ShowMainWindow();
    for (const auto &hover : cases) {
        // All cases share one window, so each begins by clearing the highlight left by the one
        // before. Both flags are set before the mouse moves, because the hover depends on them.
        // Idle is just switched off; no procedure runs.
        Main().AllImgButtonsPassive();
        Main().SetStartEnabledForTesting(hover.StartEnabled);
        Main().SetIdleForTesting(hover.Idle);
        for (const QPoint &point : hover.Moves)
            MoveMouseTo(&Main(), point);
        ExpectLooks(Main(), hover.Expected, hover.Name);
    }
}

TEST_F(PictureButtonTest, InfoNeverChanges)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &w = Main();
    const auto infoLook = [&w] {
        return std::array{w.imgBut_Info_1->isVisible(), w.imgBut_Info_2->isVisible(),
                          w.imgBut_Info_3->isVisible()};
    };
    const auto before = infoLook();
    // Makes sure the point really hits Info's picture; presses on bare background would leave
    // everything unchanged as well and prove nothing.
    EXPECT_EQ(WidgetAt(&w, OnInfo), w.imgBut_Info_3);
    MoveMouseTo(&w, OnInfo);
    for (auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        PressMouseAt(&w, OnInfo, button);
    EXPECT_EQ(infoLook(), before);
    EXPECT_FALSE(w.tmButInfo->isActive());
    ExpectLooks(w, {TLook::Passive, TLook::Passive, TLook::Passive}, "after Info");
}

// Runs the test once for each mouse button in the list below, each time with new windows.
class PressButtonTest : public MainWindowTest, public ::testing::WithParamInterface<Qt::MouseButton> {};

// Start: its action runs inside the press, the pressed picture stays for the
// button timer's one tick.
TEST_P(PressButtonTest, AnyMouseButtonPressesStart)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &w = Main();
    // Without this Start would not highlight, as the hover cases show, and the checks before the
    // press would fail.
    w.SetStartEnabledForTesting(true);
    w.SetAnswerTimeoutForTesting(1);  // no device: the update ends at "j" well before the tick
    // Yellow is set so that the green found after the press can only have come from the action.
    w.SetLogColour(QColor(255, 255, 0));
    MoveMouseTo(&w, OnStart);
    ASSERT_TRUE(w.imgBut_Start_1->isVisible());
    // Once highlighted, the highlight picture is the widget under the mouse, so it is the one that
    // must handle the press.
    ASSERT_EQ(WidgetAt(&w, OnStart), w.imgBut_Start_1);

    // Returns after the Start action has finished, which is why the window is already idle again
    // while the button timer still runs.
    PressMouseAt(&w, OnStart, GetParam());
    ExpectLooks(w, {TLook::Passive, TLook::Pressed, TLook::Passive}, "after the press");
    EXPECT_TRUE(w.tmButInfo->isActive());
    EXPECT_EQ(StatusLogColour(w.memoNewInfo), QColor(0, 255, 0));  // the Start action ran
    EXPECT_TRUE(w.Idle());
    EXPECT_TRUE(w.CanClose());

    ASSERT_TRUE(WaitFor([&w] { return !w.tmButInfo->isActive(); }));
    ExpectLooks(w, {TLook::Passive, TLook::Passive, TLook::Passive}, "after the tick");
    EXPECT_TRUE(w.isVisible());
}

INSTANTIATE_TEST_SUITE_P(MouseButtons, PressButtonTest,
                         ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton));

TEST_F(PictureButtonTest, PressedFileReturnsToPassiveWhileTheDialogIsOpen)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &w = Main();
    MoveMouseTo(&w, OnFile);
    ASSERT_TRUE(w.imgBut_File_1->isVisible());

    bool pressedWhileOpen = false;
    bool passiveWhileOpen = false;
    QString title;
    QStringList filters;
    bool hideDetails = false;
    // Must be queued before the press, which does not return until the dialog closes. The callback
    // then runs from the dialog's own event loop.
    QTimer::singleShot(0, &w, [&] {
        QFileDialog *dialog = w.odGetFileName;
        if (!dialog) {
            ADD_FAILURE() << "no file dialog while the File action runs";
            // With no dialog to reject, whatever modal window is open is closed instead, so that
            // the press can return and the failure is reported.
            QApplication::activeModalWidget()->close();
            return;
        }
        title = dialog->windowTitle();
        hideDetails = dialog->testOption(QFileDialog::HideNameFilterDetails);
        filters = dialog->nameFilters();
        pressedWhileOpen = dialog->isVisible() && w.imgBut_File_2->isVisible();
        // WaitFor lets the button timer tick while the dialog stays open; visibility is read again
        // afterwards because the dialog must outlast the pressed picture.
        passiveWhileOpen = WaitFor([&w] { return !w.imgBut_File_2->isVisible(); }) && dialog->isVisible();
        // Ends the dialog's loop, so the press below returns. This counts as a cancelled choice,
        // hence Start is off at the end.
        dialog->reject();
    });
    PressMouseAt(&w, OnFile, Qt::LeftButton);

    EXPECT_EQ(title, QStringLiteral("Выберите файл Обновление KORVANA!"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Korvana! (*.kvn)")});
    EXPECT_TRUE(hideDetails);
    EXPECT_EQ(w.odGetFileName, nullptr) << "the dialog outlived its choice";
    EXPECT_TRUE(pressedWhileOpen);
    EXPECT_TRUE(passiveWhileOpen);
    EXPECT_FALSE(w.StartEnabled());
}

TEST_F(PictureButtonTest, ExitClosesAtTheNextTick)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &w = Main();
    MoveMouseTo(&w, OnExit);
    ASSERT_TRUE(w.imgBut_Exit_1->isVisible());
    QElapsedTimer clock;
    // Started before the press, so the measured time includes the press itself as well as the wait
    // for the tick.
    clock.start();
    PressMouseAt(&w, OnExit, Qt::LeftButton);
    EXPECT_TRUE(w.ExitRequested());
    // The press just records the request. The window closes later, at the tick, and not sooner
    // than 250 ms after the clock started.
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(WaitFor([&w] { return !w.isVisible(); }));
    EXPECT_GE(clock.elapsed(), 250);
}

}  // namespace
