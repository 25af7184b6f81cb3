// The line-settings dialog of the CONFIG button, alone and as the button
// shows it over the terminal's open port.

#include "TerminalFixture.h"
#include "serial/ConfigDialog.h"
#include "tests/support/PtyLine.h"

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

class ConfigButtonTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        ASSERT_TRUE(Line.Ok());
        Form->Comm->SetComPort(cpCOM1);
        Form->Comm->SetBaudRate(cbr57600);
        Form->Comm->SetActive(true);
        ASSERT_TRUE(Form->Comm->Active());
    }

    // Presses CONFIG; act gets the dialog once it is up.
    void PressWith(const std::function<void(TConfigDialog &)> &act)
    {
        bool acted = false;
        QTimer::singleShot(0, Form.get(), [&] {
            auto *dialog = qobject_cast<TConfigDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            acted = true;
            act(*dialog);
        });
        Form->bbCFG->click();
        EXPECT_TRUE(acted);
    }

    TPtyLine Line;
};

TEST_F(ConfigButtonTest, ShowsTheOpenPortsSettingsOverTheTerminal)
{
    PressWith([this](TConfigDialog &dialog) {
        EXPECT_EQ(dialog.parentWidget(), Form.get());
        EXPECT_TRUE(dialog.windowTitle().endsWith(QStringLiteral("COM1")));
        EXPECT_EQ(dialog.Settings(),
                  (TLineSettings{57600, 8, TParity::None, TStopBits::One, TFlowControl::None}));
        dialog.cbBaudRate->setCurrentText(QStringLiteral("19200"));
        dialog.bbButtons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(Form->Comm->BaudRate(), cbr19200);
}

TEST_F(ConfigButtonTest, CancelKeepsTheLineAsItWas)
{
    PressWith([](TConfigDialog &dialog) {
        dialog.cbBaudRate->setCurrentText(QStringLiteral("300"));
        dialog.bbButtons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(Form->Comm->BaudRate(), cbr57600);
}

}  // namespace
