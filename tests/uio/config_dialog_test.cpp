// The line-settings dialog of the CONFIG button, alone and as the button
// shows it over the terminal's open port.

#include "TerminalFixture.h"
#include "serial/ConfigDialog.h"
#include "serial/PortAssignment.h"
#include "tests/flash/TempTree.h"
#include "tests/support/FakeDeviceMonitor.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PrivateConfig.h"
#include "tests/support/PtyLine.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Presses CONFIG; act gets the dialog once it is up.
void PressConfig(TFormIO &form, const std::function<void(TConfigDialog &)> &act)
{
    // Tells whether act was reached: an ASSERT inside the lambda leaves only the lambda, not this
    // function.
    bool acted = false;
    // Queued before the click, because the click does not return while the dialog is open; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, &form, [&] {
        auto *dialog = qobject_cast<TConfigDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        acted = true;
        // act must close the dialog by one of its buttons, or the click below never returns.
        act(*dialog);
    });
    form.bbCFG->click();
    EXPECT_TRUE(acted);
}

// Looks the entry up by its data, not by its text. A value the box lacks fails the test, but the
// ASSERT leaves only this helper, so the caller goes on.
void Choose(QComboBox *box, int data)
{
    const int index = box->findData(data);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
}

// The two groups of settings differ in each field, so a control that is not filled or not read
// back shows up.
TEST(ConfigDialog, ShowsAndReturnsEverySetting)
{
    TConfigDialog dialog(QStringLiteral("COM2"));
    EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("COM2")));
    const TLineSettings shown{19200, 7, TParity::Even, TStopBits::Two, TFlowControl::Hardware};
    dialog.SetSettings(shown);
    EXPECT_EQ(dialog.cbBaudRate->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(dialog.cbDataBits->currentData().toInt(), 7);
    EXPECT_EQ(dialog.cbParity->currentData().toInt(), static_cast<int>(TParity::Even));
    EXPECT_EQ(dialog.cbStopBits->currentData().toInt(), static_cast<int>(TStopBits::Two));
    EXPECT_EQ(dialog.cbFlowControl->currentData().toInt(), static_cast<int>(TFlowControl::Hardware));
    EXPECT_EQ(dialog.Settings(), shown);

    dialog.cbBaudRate->setCurrentText(QStringLiteral("11520"));
    Choose(dialog.cbDataBits, 8);
    Choose(dialog.cbParity, static_cast<int>(TParity::Mark));
    Choose(dialog.cbStopBits, static_cast<int>(TStopBits::One));
    Choose(dialog.cbFlowControl, static_cast<int>(TFlowControl::XonXoff));
    // The outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(dialog.Settings(),
              (TLineSettings{11520, 8, TParity::Mark, TStopBits::One, TFlowControl::XonXoff}));

    // A speed text that is no speed keeps the speed shown first.
    dialog.cbBaudRate->setCurrentText(QString());
    // The fallback is the 19200 given to SetSettings, not the 11520 entered after it.
    EXPECT_EQ(dialog.Settings().BaudRate, 19200u);
}

// A COM name left without a device by a ports.conf line that cannot be read
// is named as the log names it: in Russian, with the file and the line.
TEST(ConfigDialog, AnUnreadableAssignmentIsSaidInTheWindowsWords)
{
    TPrivateConfig config;
    const std::filesystem::path file = PortAssignmentFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "COM2=/dev/ttyUSB2\ncom1=/dev/ttyUSB1\n";
    EXPECT_EQ(ComDeviceShown("COM1"), QStringLiteral(u"нет устройства: файл назначений портов %1, строка 2: "
                                                     u"строка не читается (нужно COMn=устройство)")
                                          .arg(QString::fromStdString(file.string())));
}

TEST(ConfigDialog, ControlsCarryTheirNames)
{
    TConfigDialog dialog(QStringLiteral("COM1"));
    for (const char *name : {"cbBaudRate", "cbDataBits", "cbParity", "cbStopBits", "cbFlowControl"})
        EXPECT_NE(dialog.findChild<QComboBox *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(dialog.findChild<QPushButton *>(QStringLiteral("bbOK")), nullptr);
    EXPECT_NE(dialog.findChild<QPushButton *>(QStringLiteral("bbCancel")), nullptr);
}

class ConfigButtonTest : public TerminalTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the Form used below.
        TerminalTest::SetUp();
        // Line was built together with the fixture, so its variable is already set when COM1 is
        // opened here.
        ASSERT_TRUE(Line.Ok());
        Form->Comm->SetComPort(cpCOM1);
        Form->Comm->SetBaudRate(cbr57600);
        Form->Comm->SetActive(true);
        ASSERT_TRUE(Form->Comm->Active());
    }

    void PressWith(const std::function<void(TConfigDialog &)> &act) { PressConfig(*Form, act); }

    // Takes the default variable, the one for COM1. It is destroyed after TearDown has dropped the
    // Form, so the port closes before its device end goes away.
    TPtyLine Line;
};

TEST_F(ConfigButtonTest, ShowsTheOpenPortsSettingsOverTheTerminal)
{
    PressWith([this](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.parentWidget(), Form.get());
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("COM1")));
        // 57600 comes from SetUp; the other fields are what the port has when nobody sets them.
        EXPECT_EQ(dialog.Settings(),
                  (TLineSettings{57600, 8, TParity::None, TStopBits::One, TFlowControl::None}));
        dialog.cbBaudRate->setCurrentText(QStringLiteral("19200"));
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    // Read after the click has returned, so it shows that OK changed the port and not just the
    // dialog.
    EXPECT_EQ(Form->Comm->BaudRate(), cbr19200);
}

TEST_F(ConfigButtonTest, CancelKeepsTheLineAsItWas)
{
    PressWith([](TConfigDialog &dialog) {
        // Differs from the 57600 in use, so a speed that slips through Cancel is noticed.
        dialog.cbBaudRate->setCurrentText(QStringLiteral("300"));
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(Form->Comm->BaudRate(), cbr57600);
}

}  // namespace

namespace {

// The device part of CONFIG over a fake device tree and a fake monitor:
// what the list shows, how it follows plugs, and what OK and Cancel keep.
class ConfigDevicesTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        // Builds two devices. ttyUSB0 has a driver, a latency timer and a by-id link, and its node
        // leads to a real pseudo-terminal, so it can be opened. ttyACM0 is a plain file without a
        // driver or link.
        Tree.Dir("sys/class/tty/ttyUSB0/device");
        Tree.Link("sys/class/tty/ttyUSB0/device/driver", "../../../../bus/usb-serial/drivers/ftdi_sio");
        Tree.File("sys/class/tty/ttyUSB0/device/latency_timer", "16\n");
        Tree.Link("dev/ttyUSB0", Adapter.SlavePath());
        // The leading slash is cut because the path is placed under the tree's root.
        Tree.Link(FtdiLink.substr(1), "../../ttyUSB0");
        Tree.Dir("sys/class/tty/ttyACM0/device");
        Tree.File("dev/ttyACM0");
        // Set in the fake, so the result does not depend on the rights of the user running the
        // tests.
        Devices.AccessOf["/dev/ttyACM0"] = TPortAccess::NoPermission;
        Form->SetDeviceTree(&Devices);
        auto monitor = std::make_unique<TFakeDeviceMonitor>();
        // Kept before the Form takes ownership, so that tests can still send plugs; usable as long
        // as the Form holds the monitor.
        Monitor = monitor.get();
        Form->SetDeviceMonitor(std::move(monitor));
        // Plays the part of the program around the terminal: it counts the request, then closes
        // and reopens the port, so that a new assignment takes effect.
        QObject::connect(Form.get(), &TFormIO::PortChangeWanted, [this] {
            ++PortChanges;
            Form->Comm->SetActive(false);
            Form->Comm->SetActive(true);
        });
        Form->Comm->SetComPort(cpCOM2);
        // The tests start from a port that failed to open, which is why OK asks for a port change
        // even when COM2 itself was not reassigned.
        Form->Comm->SetActive(true);  // COM2 is /dev/ttyS1 in the tree: not there
        ASSERT_FALSE(Form->Comm->Active());
    }

    void PressWith(const std::function<void(TConfigDialog &)> &act) { PressConfig(*Form, act); }

    // Finds a row by its device node in column 1, or gives null when the device is not listed.
    static QTreeWidgetItem *Row(TConfigDialog &dialog, const QString &node)
    {
        const auto found = dialog.lvDevices->findItems(node, Qt::MatchExactly, 1);
        return found.isEmpty() ? nullptr : found.front();
    }

    const std::string FtdiLink = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    TPrivateConfig Config;
    // Has a variable of its own, so that no COM name leads to this line except through the fake
    // tree.
    TPtyLine Adapter{"KORVANA_TEST_ADAPTER"};
    // Declared before Devices, which takes the tree's root when it is built.
    TTempTree Tree;
    TFakeDeviceTree Devices{Tree.Root()};
    TFakeDeviceMonitor *Monitor = nullptr;
    int PortChanges = 0;
};

TEST_F(ConfigDevicesTest, ListsTheDevicesAndSaysWhyThePortIsNotOpen)
{
    PressWith([this](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.cbComName->currentText(), QStringLiteral("COM2"));
        EXPECT_EQ(dialog.lPortDevice->text(),
                  QStringLiteral(u"COM2 → /dev/ttyS1: не открывается: устройство не найдено"));
        ASSERT_EQ(dialog.lvDevices->topLevelItemCount(), 2);
        QTreeWidgetItem *ftdi = Row(dialog, QStringLiteral("/dev/ttyUSB0"));
        ASSERT_NE(ftdi, nullptr);
        EXPECT_EQ(ftdi->text(0).toStdString(), FtdiLink);
        EXPECT_EQ(ftdi->text(2), QStringLiteral(u"USB-адаптер"));
        EXPECT_EQ(ftdi->text(3), QStringLiteral(u"ftdi_sio, таймер 16 мс"));
        EXPECT_EQ(ftdi->text(4), QStringLiteral(u"да"));
        QTreeWidgetItem *modem = Row(dialog, QStringLiteral("/dev/ttyACM0"));
        ASSERT_NE(modem, nullptr);
        EXPECT_TRUE(modem->text(4).startsWith(QStringLiteral(u"нет прав")));
        EXPECT_NE(modem->toolTip(4).indexOf(QStringLiteral("dialout")), -1);
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_TRUE(ReadPortAssignments().empty());
    EXPECT_EQ(PortChanges, 0);
}

// Chosen by its row, the adapter is kept by its by-id link; OK runs the port
// change, which now opens it. Cancel after another choice keeps the first.
TEST_F(ConfigDevicesTest, OkAssignsTheRowsByIdLinkAndOpensIt)
{
    PressWith([this](TConfigDialog &dialog) {
        Row(dialog, QStringLiteral("/dev/ttyUSB0"))->setSelected(true);
        // Selecting the row fills the path with the by-id link rather than with /dev/ttyUSB0.
        EXPECT_EQ(dialog.eDevicePath->text().toStdString(), FtdiLink);
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM2", FtdiLink}}));
    EXPECT_EQ(PortChanges, 1);
    // The chain ends at the pseudo-terminal: by-id link, then dev/ttyUSB0 in the tree, then the
    // slave of Adapter.
    EXPECT_TRUE(Form->Comm->Active());
    EXPECT_EQ(Form->Comm->OpenedDevice(), FtdiLink);

    PressWith([](TConfigDialog &dialog) {
        Row(dialog, QStringLiteral("/dev/ttyACM0"))->setSelected(true);
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM2", FtdiLink}}));
    // Still 1, from the OK before: Cancel added none.
    EXPECT_EQ(PortChanges, 1);
}

// The title names the COM name chosen, and the fields below the status line
// keep their places whatever it says (a long reason, a short one, none).
TEST_F(ConfigDevicesTest, TitleFollowsTheChoiceAndTheFieldsStayPut)
{
    PressWith([](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral(u"Параметры порта COM2"));
        const QRect path = dialog.eDevicePath->geometry();
        const QRect speed = dialog.cbBaudRate->geometry();
        const QSize size = dialog.size();
        for (const int port : {cpCOM3, cpCOM1, cpCOM2}) {
            dialog.cbComName->setCurrentIndex(port);
            QApplication::processEvents();
            SCOPED_TRACE(dialog.cbComName->currentText().toStdString());
            EXPECT_EQ(dialog.windowTitle(),
                      QStringLiteral(u"Параметры порта ") + dialog.cbComName->currentText());
            EXPECT_EQ(dialog.eDevicePath->geometry(), path);
            EXPECT_EQ(dialog.cbBaudRate->geometry(), speed);
            EXPECT_EQ(dialog.size(), size);
        }
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
}

// A typed path that names nothing, or no serial line, is said so beside the
// field as it is typed; OK still keeps it (the adapter may be plugged later).
TEST_F(ConfigDevicesTest, TypedPathThatIsNoLineIsSaidSoAndStillSaved)
{
    Tree.File("home/notes.txt", "not a line\n");
    Tree.Link("dev/ttyV0", Adapter.SlavePath());  // not listed: known by its device alone
    struct TTyped {
        std::string Path;
        QString Note;
    };
    const TTyped typed[] = {
        {"/dev/ttyUSB9", QStringLiteral(u"устройство не найдено")},
        {"/home/notes.txt", QStringLiteral(u"это не последовательный порт")},
        {"/dev/ttyUSB0", QString()},  // listed
        {FtdiLink, QString()},        // its by-id link
        {"/dev/ttyV0", QString()},    // a pseudo-terminal, as the simulator's
        {"", QString()},              // the default
        {"/dev/ttyUSB9", QStringLiteral(u"устройство не найдено")},
    };
    PressWith([&](TConfigDialog &dialog) {
        for (const TTyped &path : typed) {
            dialog.eDevicePath->setText(QString::fromStdString(path.Path));
            EXPECT_EQ(dialog.lDevicePathNote->text(), path.Note) << path.Path;
        }
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM2", "/dev/ttyUSB9"}}));
}

// Another COM name can be assigned while COM2 stays in use: no port change.
TEST_F(ConfigDevicesTest, AnotherNameIsAssignedWithoutAPortChange)
{
    // COM2 being closed is what makes the single port change below right, although the name
    // assigned is COM3.
    ASSERT_TRUE(Form->Comm->Active() == false);
    PressWith([](TConfigDialog &dialog) {
        dialog.cbComName->setCurrentIndex(cpCOM3);
        EXPECT_EQ(dialog.lPortDevice->text(), QStringLiteral(u"COM3 → /dev/ttyS2"));
        // Typed by hand instead of chosen by a row; the path is stored just as it was entered.
        dialog.eDevicePath->setText(QStringLiteral("/dev/ttyACM0"));
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(ReadPortAssignments(), (std::map<std::string, std::string>{{"COM3", "/dev/ttyACM0"}}));
    // COM2 did not open before: OK tries it again, as a port change does.
    EXPECT_EQ(PortChanges, 1);
}

// The list follows the monitor while the dialog is open: a plug adds its row,
// an unplug takes it away.
TEST_F(ConfigDevicesTest, TheListFollowsPlugAndUnplug)
{
    PressWith([this](TConfigDialog &dialog) {
        // Makes sure the row found later comes from the plug.
        ASSERT_EQ(Row(dialog, QStringLiteral("/dev/ttyUSB1")), nullptr);
        // The tree changes before the monitor reports it, so a list that looks at the devices on
        // that notice finds the new state.
        Tree.Dir("sys/class/tty/ttyUSB1/device");
        Tree.File("dev/ttyUSB1");
        Monitor->Plug("/dev/ttyUSB1");
        // Waits by running events inside the open dialog, so the list may follow some time after
        // the notice.
        EXPECT_TRUE(WaitUntil([&] { return Row(dialog, QStringLiteral("/dev/ttyUSB1")) != nullptr; }));

        // Both the node and its by-id link go, as on a real unplug; the notice then names both.
        std::filesystem::remove(Tree / "dev/ttyUSB0");
        std::filesystem::remove(Tree / FtdiLink.substr(1));
        Monitor->Unplug("/dev/ttyUSB0", {FtdiLink});
        EXPECT_TRUE(WaitUntil([&] { return Row(dialog, QStringLiteral("/dev/ttyUSB0")) == nullptr; }));
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
}

}  // namespace
