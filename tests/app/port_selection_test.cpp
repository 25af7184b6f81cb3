#include "tests/app/AppTestSupport.h"

#include "serial/PortAssignment.h"
#include "serial/UIO.h"
#include "tests/support/PrivateConfig.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

using PortSelectionTest = MainWindowOnLineTest;

// The test chooses nothing itself: showing the window is enough to open the port.
TEST_F(PortSelectionTest, FirstShowOpensCom1At9600)
{
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(LineSpeed(), 9600u);
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("9600"));
}

TEST_F(PortSelectionTest, ChosenSpeedReachesTheLine)
{
    // Index is the place in the speed box, which is not sorted by speed: 11520 stands at 17, after
    // 115200 at 12. Each choice differs from the one before, so a change that did not reach the
    // line would show.
    const struct {
        int Index;
        const char *Text;
        std::uint32_t Speed;
    } choices[] = {{17, "11520", 11520}, {12, "115200", 115200}, {11, "57600", 57600}, {0, "110", 110}};
    for (const auto &choice : choices) {
        Main().cbSelectBaud->setCurrentIndex(choice.Index);
        EXPECT_EQ(LineSpeed(), choice.Speed) << choice.Text;
        EXPECT_EQ(Main().lBaud->text(), QString::fromLatin1(choice.Text));
        EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    }
}

TEST_F(PortSelectionTest, TypedSpeedThatNamesNoEntryKeepsTheSpeed)
{
    // Starts from 11520 and not from the default 9600, so a silent return to the default would be
    // noticed.
    Main().cbSelectBaud->setCurrentIndex(17);
    ASSERT_EQ(LineSpeed(), 11520u);
    Main().cbSelectBaud->setEditText(QStringLiteral("12345"));
    EXPECT_EQ(LineSpeed(), 11520u);
    EXPECT_TRUE(FormIO->Comm->Active());
    // The label follows the typed text although the line keeps its old speed.
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("12345"));
    EXPECT_EQ(Main().cbSelectBaud->count(), 18);  // typed text never becomes an item
}

TEST_F(PortSelectionTest, MissingPortAndBackFromTheGirlMenu)
{
    // The menu and the box are two ways to the same choice: the menu item must also move the box
    // to COM3.
    Main().ppm_SelectCOM3->trigger();
    EXPECT_EQ(Main().cbSelectPort->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM3"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    EXPECT_FALSE(FormIO->Comm->Active());

    Main().ppm_SelectCOM1->trigger();
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_EQ(LineSpeed(), 9600u);

    // Box indexes count from zero, so 3 is COM4.
    Main().cbSelectPort->setCurrentIndex(3);
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM4"));
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
}

// No dialog, but one line on stderr that names the port, its device and why.
TEST_F(PortSelectionTest, APortThatWillNotOpenSaysWhyOnStderr)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missing = (dir.path() + QStringLiteral("/gone")).toStdString();
    const std::string plain = (dir.path() + QStringLiteral("/plain")).toStdString();
    // Creates an empty ordinary file, closed again at the end of this statement. The path in
    // missing is never created, so the two cases fail for different reasons.
    ASSERT_TRUE(QFile(QString::fromStdString(plain)).open(QIODevice::WriteOnly));
    const struct {
        const char *Variable;
        std::string Device;
        int Index;
        const char *Reason;
    } cases[] = {{"KORVANA_COM3", missing, 2, "not found"}, {"KORVANA_COM4", plain, 3, "not a serial line"}};
    for (const auto &c : cases) {
        // Set before the port is selected, since selecting is what opens the device, and removed
        // afterwards so that it does not reach the next case.
        setenv(c.Variable, c.Device.c_str(), 1);
        testing::internal::CaptureStderr();
        Main().cbSelectPort->setCurrentIndex(c.Index);
        const std::string said = testing::internal::GetCapturedStderr();
        unsetenv(c.Variable);
        // The name is the index plus one: index 2 must be reported as COM3.
        EXPECT_EQ(said, "korvana: COM" + std::to_string(c.Index + 1) + " (" + c.Device
                            + "): cannot open: " + c.Reason + "\n");
        EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    }
    testing::internal::CaptureStderr();
    Main().cbSelectPort->setCurrentIndex(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "an open that works says nothing";
}

TEST_F(PortSelectionTest, LineSpeedOfTheProceduresLeavesTheBoxes)
{
    Main().SetLineSpeed(57600);
    EXPECT_EQ(LineSpeed(), 57600u);
    Main().SetLineSpeed(12345);  // no speed of the table: nothing changes
    EXPECT_EQ(LineSpeed(), 57600u);
    // The line now runs at 57600 while the box and the label still show 9600, the speed the user
    // chose.
    EXPECT_EQ(Main().cbSelectBaud->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("9600"));
}

// The girl's menu marks the COM name in use, and each item's tips name the
// device it opens; the one in use that did not open also says why.
TEST_F(PortSelectionTest, TheMenuMarksThePortInUseAndNamesEachDevice)
{
    TPrivateConfig config;
    setenv("KORVANA_COM1", FLine.SlavePath().c_str(), 1);
    std::string error;
    ASSERT_TRUE(WritePortAssignment("COM2", "/nonexistent/by-id/usb-FTDI-if00-port0", error)) << error;
    emit Main().pmSelectPort->aboutToShow();

    QAction *items[] = {Main().ppm_SelectCOM1, Main().ppm_SelectCOM2, Main().ppm_SelectCOM3,
                        Main().ppmSelectCOM4};
    const auto checked = [&] {
        std::vector<bool> marks;
        for (QAction *item : items)
            marks.push_back(item->isChecked());
        return marks;
    };
    EXPECT_TRUE(Main().pmSelectPort->toolTipsVisible());
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(items[0]->toolTip().toStdString(), "COM1: " + FLine.SlavePath() + " (KORVANA_COM1)");
    EXPECT_EQ(items[1]->toolTip(),
              QStringLiteral(u"COM2: /nonexistent/by-id/usb-FTDI-if00-port0 (назначен)"));
    EXPECT_EQ(items[2]->toolTip(), QStringLiteral("COM3: /dev/ttyS2"));
    EXPECT_EQ(items[3]->statusTip(), QStringLiteral("COM4: /dev/ttyS3"));

    // The assigned adapter is not there: it fails as not found, and COM2's
    // default /dev/ttyS1 is never tried in its place.
    items[1]->trigger();
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(FormIO->Comm->OpenedDevice(), "/nonexistent/by-id/usb-FTDI-if00-port0");
    EXPECT_EQ(items[1]->toolTip(), QStringLiteral(u"COM2: /nonexistent/by-id/usb-FTDI-if00-port0 (назначен): "
                                                  u"не открывается: устройство не найдено"));
    EXPECT_EQ(items[1]->statusTip(), items[1]->toolTip());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));

    items[0]->trigger();
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(items[1]->toolTip(),
              QStringLiteral(u"COM2: /nonexistent/by-id/usb-FTDI-if00-port0 (назначен)"));
}

}  // namespace
