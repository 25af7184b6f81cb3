#include "tests/app/AppTestSupport.h"

#include "app/StatusLog.h"
#include "app/Startup.h"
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

    EXPECT_EQ(window.BannerPicture(), Rgb32(window.imgBannerColor->pixmap().toImage()));
    EXPECT_EQ(window.BannerPicture().size(), QSize(400, 150));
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
    EXPECT_EQ(Main().cbSelectBaud->currentIndex(), 6);
    EXPECT_EQ(Main().cbSelectPort->currentIndex(), 0);
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("lPort"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("lPort"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("000"));
}

struct ControlPlace {
    const char *Name;
    QRect Geometry;
};

TEST_F(StartUpTest, EveryControlAtItsPlace)
{
    CreateWindows();
    const ControlPlace places[] = {
        {"imgBackground", {0, 0, 632, 446}},       {"imgBanner", {28, 28, 400, 150}},
        {"imgBut_File_2", {523, 23, 100, 44}},     {"imgBut_File_1", {523, 23, 100, 44}},
        {"imgBut_File_3", {527, 23, 95, 44}},      {"imgBut_Start_2", {486, 74, 138, 40}},
        {"imgBut_Start_1", {486, 74, 138, 40}},    {"imgBut_Start_3", {486, 74, 139, 45}},
        {"imgBut_Exit_2", {511, 123, 113, 45}},    {"imgBut_Exit_1", {511, 123, 113, 45}},
        {"imgBut_Exit_3", {511, 123, 113, 37}},    {"imgBut_Info_2", {574, 347, 44, 58}},
        {"imgBut_Info_1", {574, 347, 44, 58}},     {"imgBut_Info_3", {574, 347, 44, 58}},
        {"Label1", {572, 420, 43, 13}},            {"imgGirlColor", {561, 171, 69, 171}},
        {"labProgressPercent", {504, 176, 22, 16}}, {"memoNewInfo", {28, 216, 517, 200}},
        {"imgBannerBW", {636, 4, 400, 150}},       {"imgGirlBW", {644, 0, 69, 171}},
        {"Memo1", {716, 56, 125, 133}},            {"eReciveDatstr", {668, 216, 169, 21}},
        {"eReciveASCII", {668, 236, 169, 21}},     {"bbStop", {764, 256, 75, 25}},
        {"bbCallFormIO", {764, 280, 75, 25}},      {"pRS232Config", {1, 500, 632, 446}},
        {"imgBackInfo", {1, 1, 630, 444}},         {"cbIdDevice_Tavrin", {724, 196, 113, 21}},
        {"lBaud", {716, 264, 21, 13}},             {"lPort", {716, 280, 21, 13}},
        {"cbSelectBaud", {728, 304, 113, 21}},     {"eFileName_News", {720, 324, 121, 21}},
        {"e_Answer", {720, 348, 121, 21}},         {"cbSelectPort", {692, 372, 148, 21}},
        {"imgBannerColor", {644, 336, 400, 150}},
    };
    for (const auto &place : places) {
        const auto *control = Main().findChild<QWidget *>(QString::fromLatin1(place.Name));
        ASSERT_NE(control, nullptr) << place.Name;
        EXPECT_EQ(control->geometry(), place.Geometry) << place.Name;
    }
    const QStringList speeds = {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                                "38400", "56000", "57600", "115200", "128000", "256000", "28800",
                                "10400", "11520"};
    ASSERT_EQ(Main().cbSelectBaud->count(), speeds.size());
    for (int i = 0; i < speeds.size(); ++i)
        EXPECT_EQ(Main().cbSelectBaud->itemText(i), speeds[i]);
    EXPECT_EQ(Main().Memo1->toPlainText(),
              QStringLiteral("File : 523/23\nStart : 486/74\nExit : 511/123\n\nGirl : 561/171\n"));
}

TEST_F(StartUpTest, ProgramWindowsInTheirOrder)
{
    CreateProgramWindows();
    ASSERT_TRUE(FormMain && FormIO && FormOther && FormDUMP);
    EXPECT_EQ(FormDUMP->PlaceBeside, FormMain);
    EXPECT_EQ(FormOther->windowTitle(), QStringLiteral(" *"));
    EXPECT_EQ(FormOther->size(), QSize(696, 480));
    EXPECT_EQ(FormOther->pos(), QPoint(288, 280));
    const auto *icon = FormOther->findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(516, 88, 32, 32));
    EXPECT_FALSE(FormOther->isVisible());
    EXPECT_FALSE(FormIO->isVisible());
    EXPECT_FALSE(FormDUMP->isVisible());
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
    QTimer::singleShot(0, FormDUMP, [&] {
        shownBuffer = FormDUMP->DumpBuffer;
        wasModal = FormDUMP->isVisible() && FormDUMP->isModal();
        FormDUMP->reject();
    });
    FormIO->bbDump->click();
    EXPECT_EQ(shownBuffer, RxPacket.Fifo.Buffer);
    EXPECT_TRUE(wasModal);

    delete FormDUMP;
    FormDUMP = nullptr;
    delete FormOther;
    FormOther = nullptr;
}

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

} // namespace
