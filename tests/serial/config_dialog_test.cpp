// The line-settings dialog, alone and as the CONFIG button shows it.

#include "MasterTermios.h"
#include "SerialFixture.h"
#include "serial/ConfigDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

void Choose(QComboBox *box, int data)
{
    const int index = box->findData(data);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
}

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
    EXPECT_EQ(dialog.Settings(),
              (TLineSettings{11520, 8, TParity::Mark, TStopBits::One, TFlowControl::XonXoff}));

    // A speed text that is no speed keeps the speed shown first.
    dialog.cbBaudRate->setCurrentText(QString());
    EXPECT_EQ(dialog.Settings().BaudRate, 19200u);
}

TEST(ConfigDialog, ControlsCarryTheirNames)
{
    TConfigDialog dialog(QStringLiteral("COM1"));
    for (const char *name : {"cbBaudRate", "cbDataBits", "cbParity", "cbStopBits", "cbFlowControl"})
        EXPECT_NE(dialog.findChild<QComboBox *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(dialog.findChild<QPushButton *>(QStringLiteral("bbOK")), nullptr);
    EXPECT_NE(dialog.findChild<QPushButton *>(QStringLiteral("bbCancel")), nullptr);
}

class ShowConfigDialogTest : public SerialFixture {
protected:
    // Runs ShowConfigDialog; act gets the dialog once it is up.
    void ShowWith(const std::function<void(TConfigDialog &)> &act)
    {
        bool acted = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TConfigDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            acted = true;
            act(*dialog);
        });
        Comm->ShowConfigDialog();
        EXPECT_TRUE(acted);
    }
};

TEST_F(ShowConfigDialogTest, AcceptAppliesTheChosenSettings)
{
    ASSERT_TRUE(Reopen(cbr9600));
    ShowWith([this](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.Settings(),
                  (TLineSettings{9600, 8, TParity::None, TStopBits::One, TFlowControl::None}));
        // Chunks keep coming while the dialog is up.
        ASSERT_TRUE(Line.Write({0x42}));
        ASSERT_TRUE(WaitForReceived(1));
        // A pseudo-terminal keeps 8 bits without parity whatever it is told;
        // speed, stop bits and flow control it keeps.
        dialog.cbBaudRate->setCurrentText(QStringLiteral("19200"));
        Choose(dialog.cbStopBits, static_cast<int>(TStopBits::Two));
        Choose(dialog.cbFlowControl, static_cast<int>(TFlowControl::XonXoff));
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    const TMasterView view = ReadMasterView(Line.Master());
    EXPECT_EQ(view.OutputSpeed, 19200u);
    EXPECT_TRUE(view.TwoStopBits);
    EXPECT_TRUE(view.SoftwareFlow);
    EXPECT_EQ(Comm->BaudRate(), cbr19200);

    // The next speed change brings the device frame back and leaves the
    // flow control as it is.
    Comm->SetBaudRate(cbr9600);
    const TMasterView again = ReadMasterView(Line.Master());
    EXPECT_EQ(again.OutputSpeed, 9600u);
    EXPECT_FALSE(again.TwoStopBits);
    EXPECT_TRUE(again.SoftwareFlow);
}

TEST_F(ShowConfigDialogTest, CancelAppliesTheSettingsAsRead)
{
    ASSERT_TRUE(Reopen(cbr57600));
    ShowWith([](TConfigDialog &dialog) {
        dialog.cbBaudRate->setCurrentText(QStringLiteral("300"));
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
    const TMasterView view = ReadMasterView(Line.Master());
    EXPECT_EQ(view.OutputSpeed, 57600u);
    EXPECT_EQ(view.DataBits, 8u);
    EXPECT_FALSE(view.Parity);
}

TEST_F(ShowConfigDialogTest, ClosedPortShowsTheStoredSpeedAndTouchesNoLine)
{
    Comm->SetBaudRate(cbr4800);
    ShowWith([](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.cbBaudRate->currentText(), QStringLiteral("4800"));
        dialog.accept();
    });
    EXPECT_FALSE(Comm->Active());
}

} // namespace
