#include "tests/app/AppTestSupport.h"

#include "app/PlatformChoice.h"
#include "app/Startup.h"
#include "app/StatusLog.h"
#include "app/UOther.h"
#include "protocol/LPACKET.h"
#include "serial/UIO.h"
#include "tools/UDUMP.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

using StartUpTest = MainWindowTest;

TEST_F(StartUpTest, MainWindowAfterStartUp)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &window = Main();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("  KORVANA!"));
    EXPECT_EQ(window.size(), QSize(632, 446));
    EXPECT_EQ(window.pos(), QPoint(30, 166));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(StatusLogLines(window.memoNewInfo), QStringList{QStringLiteral("> Hello, User ;)")});
    EXPECT_EQ(StatusLogColour(window.memoNewInfo), QColor(0, 255, 0));
    EXPECT_EQ(window.memoNewInfo->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_TRUE(window.memoNewInfo->isReadOnly());

    // Before any file or progress run the banner is the full colour picture, not the grey one that
    // MyProgressBarClear() puts up.
    EXPECT_EQ(window.BannerPicture(), Rgb32(window.imgBannerColor->pixmap().toImage()));
    EXPECT_EQ(window.BannerPicture().size(), QSize(400, 150));
    // The percent label stays hidden until MyProgressBarClear() shows it.
    EXPECT_FALSE(window.labProgressPercent->isVisible());

    EXPECT_TRUE(window.Idle());
    EXPECT_TRUE(window.CanClose());
    EXPECT_TRUE(window.FileEnabled());
    EXPECT_FALSE(window.StartEnabled());
    EXPECT_TRUE(window.ExitEnabled());
    EXPECT_FALSE(window.ExitRequested());
    EXPECT_FALSE(window.WaitingAnswer());

    EXPECT_FALSE(window.tmButInfo->isActive());
    EXPECT_EQ(window.tmButInfo->interval(), 300);
    EXPECT_TRUE(window.TimerWaitRecive->isActive());
    EXPECT_EQ(window.TimerWaitRecive->interval(), 2500);
    // Qt's default coarse timer may be off by 5 percent, which is 125 ms at this interval; a
    // precise one keeps to milliseconds.
    EXPECT_EQ(window.TimerWaitRecive->timerType(), Qt::PreciseTimer);

    // The first show ran the port change; COM1 points at nothing.
    EXPECT_EQ(window.lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(window.lBaud->text(), QStringLiteral("9600"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_EQ(window.cbIdDevice_Tavrin->currentText(), QStringLiteral("9049"));
}

TEST_F(StartUpTest, CreationSelectsWithoutOpeningThePort)
{
    CreateWindows();
    // Index 6 is "9600" in the list of speeds, the value that lBaud shows once the window has been
    // shown.
    EXPECT_EQ(Main().cbSelectBaud->currentIndex(), 6);
    EXPECT_EQ(Main().cbSelectPort->currentIndex(), 0);
    // The three labels still hold their placeholders, which proves that selecting the entries
    // during creation did not run the port change. Both lPort and lBaud start with the text
    // "lPort".
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("lPort"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("lPort"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("000"));
}

// The operator's window: the client area that the 632 x 446 background fills.
const QRect VisiblePart(0, 0, 632, 446);

// What the operator sees: the skin, the banner, the picture buttons, the labels and the log.
const char *const VisibleControls[] = {
    "imgBackground",  "imgBanner",          "imgBut_File_2",  "imgBut_File_1", "imgBut_File_3",
    "imgBut_Start_2", "imgBut_Start_1",     "imgBut_Start_3", "imgBut_Exit_2", "imgBut_Exit_1",
    "imgBut_Exit_3",  "imgBut_Info_2",      "imgBut_Info_1",  "imgBut_Info_3", "Label1",
    "imgGirlColor",   "labProgressPercent", "memoNewInfo",
};

// Working storage of the procedures and the service buttons, out of sight.
const char *const ServiceControls[] = {
    "imgBannerBW",  "imgGirlBW",      "Memo1",       "eReciveDatstr",     "eReciveASCII",   "bbStop",
    "bbCallFormIO", "pRS232Config",   "imgBackInfo", "cbIdDevice_Tavrin", "lBaud",          "lPort",
    "cbSelectBaud", "eFileName_News", "e_Answer",    "cbSelectPort",      "imgBannerColor",
};

// Searches nested children too, so controls inside a panel are found. Gives nullptr for an unknown
// name, which callers have to rule out before using the result.
QWidget *Control(TFormMain &window, const char *name)
{
    return window.findChild<QWidget *>(QString::fromLatin1(name));
}

// Where a control lies in the window's client coordinates, also inside a panel.
QRect PlaceInWindow(TFormMain &window, const QWidget *control)
{
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

// Stacking order among the window's children: later lies on top.
qsizetype StackIndex(TFormMain &window, const QWidget *control)
{
    // Qt keeps children() in step with raise() and lower(), a raised widget moving to the end.
    // Non-widget children such as timers take up indices as well, so only the order of two results
    // means anything. A control inside a panel is not a direct child and gives -1.
    return window.children().indexOf(control);
}

// The two tests pull in opposite directions: a visible control has to be contained whole, a
// service control may not touch the area at all. One that straddles the edge therefore fails in
// whichever list it stands, and a control in neither list fails in the loop over the children.
TEST_F(StartUpTest, EveryControlLiesInTheVisiblePartOrWhollyInTheServiceArea)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &window = Main();
    // Both lists are judged against this rectangle, so a window of another size would make the
    // results below meaningless.
    ASSERT_EQ(window.rect(), VisiblePart);

    QSet<QString> known;
    for (const char *name : VisibleControls) {
        const QWidget *control = Control(window, name);
        ASSERT_NE(control, nullptr) << name;
        known.insert(QString::fromLatin1(name));
        EXPECT_TRUE(VisiblePart.contains(PlaceInWindow(window, control))) << name;
    }
    for (const char *name : ServiceControls) {
        const QWidget *control = Control(window, name);
        ASSERT_NE(control, nullptr) << name;
        known.insert(QString::fromLatin1(name));
        EXPECT_FALSE(PlaceInWindow(window, control).intersects(VisiblePart)) << name;
    }
    // No control of the window is left out of the two lists.
    for (const QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Child windows such as dialogs have their own place on the screen, and names starting
        // with qt_ belong to widgets that Qt makes for itself.
        if (child->isWindow() || child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        EXPECT_TRUE(known.contains(child->objectName())) << child->objectName().toStdString();
    }

    // The background fills the visible part from the bottom of the stack.
    const QWidget *background = Control(window, "imgBackground");
    EXPECT_EQ(background->geometry(), VisiblePart);
    for (const char *name : VisibleControls) {
        if (Control(window, name) != background) {
            // A lower index is painted earlier, so the background may not cover any other visible
            // control.
            EXPECT_LT(StackIndex(window, background), StackIndex(window, Control(window, name))) << name;
        }
    }
}

TEST_F(StartUpTest, EachHoverZoneLiesOverItsPictures)
{
    CreateWindows();
    ShowMainWindow();
    TFormMain &window = Main();
    struct TButton {
        std::string Name;
        QWidget *Pressed, *Highlighted, *Passive;
    };
    std::vector<TButton> buttons;
    // Info has to stay last: the checks after the loop take it from buttons.back().
    for (const std::string name : {"File", "Start", "Exit", "Info"}) {
        const std::string prefix = "imgBut_" + name + "_";
        // The strings behind c_str() last only until the end of this statement; that is enough, as
        // Control() copies the name into a QString.
        buttons.push_back({name, Control(window, (prefix + "2").c_str()),
                           Control(window, (prefix + "1").c_str()), Control(window, (prefix + "3").c_str())});
        ASSERT_TRUE(buttons.back().Pressed && buttons.back().Highlighted && buttons.back().Passive) << name;
    }
    for (const TButton &button : buttons) {
        SCOPED_TRACE(button.Name);
        // _2 at the bottom, _1 above it, _3 on top; pressed and highlighted
        // pictures in one place, so a press does not move the button.
        EXPECT_LT(StackIndex(window, button.Pressed), StackIndex(window, button.Highlighted));
        EXPECT_LT(StackIndex(window, button.Highlighted), StackIndex(window, button.Passive));
        EXPECT_EQ(button.Pressed->geometry(), button.Highlighted->geometry());
        // Over the middle of the zone the zone takes the mouse; with the zone
        // hidden, as a hover does, the highlighted picture takes the press.
        const QPoint middle = button.Passive->geometry().center();
        // Hit-testing asks which widget would really get the mouse, which also catches some other
        // control lying on top of the zone.
        EXPECT_EQ(WidgetAt(&window, middle), button.Passive);
        if (button.Name != "Info") {
            button.Passive->hide();
            button.Highlighted->show();
            EXPECT_EQ(WidgetAt(&window, middle), button.Highlighted);
            // Back to the resting state, so that the hit tests for the next button do not meet a
            // highlighted picture left over from this one.
            button.Highlighted->hide();
            button.Passive->show();
        }
        // One button under any point.
        for (const TButton &other : buttons) {
            if (&other == &button)
                continue;
            // Passive zones are compared with passive ones and highlighted pictures with
            // highlighted ones, so moving between buttons never leaves two candidates in the same
            // state under the mouse.
            EXPECT_FALSE(button.Passive->geometry().intersects(other.Passive->geometry())) << other.Name;
            EXPECT_FALSE(button.Highlighted->geometry().intersects(other.Highlighted->geometry()))
                << other.Name;
        }
    }
    // Info's passive picture covers its highlighted one whole: nothing shows through.
    const TButton &info = buttons.back();
    EXPECT_TRUE(info.Passive->geometry().contains(info.Highlighted->geometry()));
    const auto *infoPicture = qobject_cast<const QLabel *>(info.Passive);
    ASSERT_NE(infoPicture, nullptr);
    // A label without a picture would contain the rectangle but cover nothing.
    EXPECT_FALSE(infoPicture->pixmap().isNull());
}

TEST_F(StartUpTest, WhatTheOperatorSeesIsAtItsDesignedPlace)
{
    // Positions are fixed at creation, so the window is not shown here.
    CreateWindows();
    TFormMain &window = Main();
    // The buttons as the skin draws them, named by the corner of their pictures.
    EXPECT_EQ(Control(window, "imgBut_File_1")->pos(), QPoint(523, 23));
    EXPECT_EQ(Control(window, "imgBut_Start_1")->pos(), QPoint(486, 74));
    EXPECT_EQ(Control(window, "imgBut_Exit_1")->pos(), QPoint(511, 123));
    EXPECT_EQ(Control(window, "imgBut_Info_1")->pos(), QPoint(574, 347));
    EXPECT_EQ(window.imgBanner->geometry(), QRect(28, 28, 400, 150));
    EXPECT_EQ(window.memoNewInfo->geometry(), QRect(28, 216, 517, 200));

    // The last three speeds are out of numeric order and have to stay there, since entries are
    // selected by index. Sorting 10400 in after 9600 would move 14400 from index 7 to 8 and shift
    // the entries after it too.
    const QStringList speeds = {"110",    "300",    "600",    "1200",  "2400",  "4800",
                                "9600",   "14400",  "19200",  "38400", "56000", "57600",
                                "115200", "128000", "256000", "28800", "10400", "11520"};
    // Stops the test on a wrong count, so the loop compares only entries that exist on both sides.
    ASSERT_EQ(window.cbSelectBaud->count(), speeds.size());
    for (int i = 0; i < speeds.size(); ++i)
        EXPECT_EQ(window.cbSelectBaud->itemText(i), speeds[i]);
    // The memo repeats the button corners checked above as x/y, for example 523/23 for File, so
    // moving a button means changing this text too.
    EXPECT_EQ(window.Memo1->toPlainText(),
              QStringLiteral("File : 523/23\nStart : 486/74\nExit : 511/123\n\nGirl : 561/171\n"));
}

TEST_F(StartUpTest, ProgramWindowsInTheirOrder)
{
    CreateProgramWindows();
    ASSERT_TRUE(FormMain && FormIO && FormOther && FormDUMP);
    // The dump window has to know the main window it is placed beside, so FormMain must exist by
    // the time this is set.
    EXPECT_EQ(FormDUMP->PlaceBeside, FormMain);
    EXPECT_EQ(FormOther->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(FormOther->size(), QSize(696, 480));
    EXPECT_EQ(FormOther->pos(), QPoint(288, 280));
    const auto *icon = FormOther->findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(516, 88, 32, 32));
    // These windows are only created at start-up; none of them may appear by itself.
    EXPECT_FALSE(FormOther->isVisible());
    EXPECT_FALSE(FormIO->isVisible());
    EXPECT_FALSE(FormDUMP->isVisible());
    // Clearing each pointer after its delete keeps later code from reaching a destroyed window
    // through the global.
    delete FormDUMP;
    FormDUMP = nullptr;
    delete FormOther;
    FormOther = nullptr;
}

TEST_F(StartUpTest, TheTerminalGetsItsIconsAndTheDumpWindow)
{
    CreateProgramWindows();
    ASSERT_TRUE(FormIO && FormDUMP);
    for (const QLabel *icon : {FormIO->Image1, FormIO->Image2}) {
        EXPECT_FALSE(icon->pixmap().isNull()) << icon->objectName().toStdString();
        EXPECT_EQ(icon->pixmap().size(), QSize(30, 30)) << icon->objectName().toStdString();
    }

    // DUMP shows the dump window modally over the receive buffer.
    const std::uint8_t *shownBuffer = nullptr;
    bool wasModal = false;
    // Has to be queued before the click, because the click does not return while the modal window
    // is open. The zero timer fires inside that window's event loop, notes what is shown and then
    // rejects the dialog; without reject() the test would hang. The locals captured by reference
    // are still alive, as click() returns only afterwards.
    QTimer::singleShot(0, FormDUMP, [&] {
        shownBuffer = FormDUMP->DumpBuffer;
        wasModal = FormDUMP->isVisible() && FormDUMP->isModal();
        FormDUMP->reject();
    });
    FormIO->bbDump->click();
    // The addresses are compared: the window has to look at the live receive buffer, not at a copy
    // of it.
    EXPECT_EQ(shownBuffer, RxPacket.Fifo.Buffer);
    EXPECT_TRUE(wasModal);

    delete FormDUMP;
    FormDUMP = nullptr;
    delete FormOther;
    FormOther = nullptr;
}

// Covers both answers of the close request: a refused close returns false and leaves the window on
// screen, and once closing is allowed again the same call succeeds and hides it.
TEST_F(StartUpTest, CloseRefusedWhileAProcedureRuns)
{
    CreateWindows();
    ShowMainWindow();
    Main().SetCanCloseForTesting(false);
    EXPECT_FALSE(Main().close());
    EXPECT_TRUE(Main().isVisible());
    Main().SetCanCloseForTesting(true);
    EXPECT_TRUE(Main().close());
    EXPECT_FALSE(Main().isVisible());
}

// The display the window goes to, for each environment it may meet.
TEST(PlatformChoiceTest, ChoiceForEachEnvironment)
{
    struct TCase {
        const char *Name;
        TPlatformEnvironment Environment;
        QString Platform;
        const char *RefusalNames;  // nullptr: no refusal
    };
    const QString x = QStringLiteral(":0");
    const QString wayland = QStringLiteral("wayland-0");
    const TCase cases[] = {
        {"the user's choice stands", {QStringLiteral("offscreen"), {}, {}, false, {}, false}, {}, nullptr},
        {"named, with a display too", {QStringLiteral("wayland"), x, wayland, true, {}, false}, {}, nullptr},
        {"an X server", {{}, x, {}, false, {}, false}, QStringLiteral("xcb"), nullptr},
        {"Xwayland in a Wayland session", {{}, x, wayland, true, {}, false}, QStringLiteral("xcb"), nullptr},
        {"Wayland alone, with the plugin",
         {{}, {}, wayland, true, {}, false},
         QStringLiteral("wayland"),
         nullptr},
        {"Wayland alone, no plugin", {{}, {}, wayland, false, {}, false}, {}, "qt6-wayland"},
        {"no display", {{}, {}, {}, true, {}, false}, {}, "DISPLAY"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlatformChoice choice = ChoosePlatform(c.Environment);
        EXPECT_EQ(choice.Platform, c.Platform);
        if (c.RefusalNames == nullptr) {
            EXPECT_TRUE(choice.Refusal.isEmpty()) << choice.Refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(choice.Refusal.contains(QLatin1String(c.RefusalNames))) << choice.Refusal.toStdString();
        EXPECT_TRUE(choice.Refusal.contains(QLatin1String("korvana-flash")));
        EXPECT_FALSE(choice.Refusal.contains(QLatin1Char('\n')));
    }
}

// A chosen platform that did not start: the line names what is missing.
TEST(PlatformChoiceTest, FailureNamesWhatIsMissing)
{
    struct TCase {
        const char *Name;
        QString Platform;
        TPlatformEnvironment Environment;
        bool PluginLoaded;
        const char *Names;     // in the line
        const char *NotNamed;  // not in it
    };
    const QString x = QStringLiteral(":7");
    const QString wayland = QStringLiteral("wayland-1");
    const QString socket = QStringLiteral("/run/user/1000/wayland-1");
    const TCase cases[] = {
        {"no X server",
         QStringLiteral("xcb"),
         {{}, x, {}, false, {}, false},
         true,
         "no X server can be reached at DISPLAY=:7",
         "plugin"},
        {"the X plugin did not load",
         QStringLiteral("xcb"),
         {{}, x, {}, false, {}, false},
         false,
         "X11 plugin (xcb) did not load",
         "no X server"},
        {"no Wayland runtime folder",
         QStringLiteral("wayland"),
         {{}, {}, wayland, true, {}, false},
         false,
         "XDG_RUNTIME_DIR is not set",
         "qt6-wayland"},
        {"no Wayland socket",
         QStringLiteral("wayland"),
         {{}, {}, wayland, true, socket, false},
         true,
         "its socket /run/user/1000/wayland-1 is not there",
         "qt6-wayland"},
        {"the Wayland plugin failed",
         QStringLiteral("wayland"),
         {{}, {}, wayland, true, socket, true},
         false,
         "reinstall qt6-wayland",
         "socket"},
        {"a platform named by the user",
         QStringLiteral("vnc"),
         {QStringLiteral("vnc"), {}, {}, false, {}, false},
         false,
         "\"vnc\" (QT_QPA_PLATFORM)",
         "DISPLAY="},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString line = PlatformFailureLine(c.Platform, c.Environment, c.PluginLoaded);
        EXPECT_TRUE(line.startsWith(QLatin1String("korvana: "))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(c.Names))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String(c.NotNamed))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("korvana-flash"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    }
}

TEST(PlatformChoiceTest, OnlyTheRuntimeFolderNoticeIsDropped)
{
    EXPECT_TRUE(IsRuntimeFolderNotice(
        QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'")));
    EXPECT_FALSE(IsRuntimeFolderNotice(QStringLiteral(
        "QStandardPaths: runtime directory '/tmp/runtime-root' is not owned by UID 0, but a directory "
        "permissions 0777 owned by UID 1000 GID 1000")));
    EXPECT_FALSE(IsRuntimeFolderNotice(QStringLiteral("qt.qpa.xcb: could not connect to display :7")));
}

}  // namespace
