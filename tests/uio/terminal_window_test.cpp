// The window as designed: its controls, captions and hints, and the service
// buttons that open other windows.

#include "TerminalFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Compares the constructed form with literal tables of names, texts, hints and colours, then
// checks its geometry and the two buttons that open other windows. Controls are looked up by
// object name and type, and the result is compared with the form's own member pointer, so both
// must lead to the same widget. A failed lookup gives null, which shows up as a mismatch rather
// than a crash. The initial texts hold only before anything is sent or received.
template <typename Control>
Control *Find(TFormIO &form, const char *name)
{
    return form.findChild<Control *>(QString::fromLatin1(name));
}

}  // namespace

TEST_F(TerminalTest, DesignedControlsCarryTheirNamesTextsAndHints)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("FormIO"));
    // The client area that a standard frame leaves of the designed 464 x 209:
    // PanelFace fits it, with no strip below.
    EXPECT_EQ(Form->size(), QSize(456, 181));
    EXPECT_TRUE(Form->rect().contains(Form->PanelFace->geometry()));
    // Equal limits mean the user cannot resize the window.
    EXPECT_EQ(Form->minimumSize(), Form->maximumSize());
    // As a child of the form, Comm is deleted along with it by Qt.
    EXPECT_EQ(Form->Comm->parent(), Form.get());

    struct TEditCase {
        const char *Name;
        QLineEdit *Edit;
        const char *Text;
    };
    for (const auto &c :
         {TEditCase{"e_Send", Form->e_Send, ">"}, TEditCase{"e_Receive", Form->e_Receive, "<"},
          TEditCase{"e_Receive_HEX", Form->e_Receive_HEX, "<"}}) {
        EXPECT_EQ(Find<QLineEdit>(*Form, c.Name), c.Edit) << c.Name;
        EXPECT_EQ(c.Edit->text(), QString::fromLatin1(c.Text)) << c.Name;
        EXPECT_TRUE(c.Edit->font().bold()) << c.Name;
    }
    EXPECT_EQ(Form->e_Send->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    EXPECT_EQ(Form->e_Receive->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_EQ(Form->e_Receive_HEX->palette().color(QPalette::Text), QColor(0x80, 0, 0));

    struct TButtonCase {
        const char *Name;
        QPushButton *Button;
        const char *Caption;
        // A QString rather than a Latin-1 literal like Caption, because the hints contain
        // Cyrillic.
        QString Hint;
    };
    for (const auto &c :
         {TButtonCase{"bbSend", Form->bbSend, "SEND", QStringLiteral(u"Отправить пакет данных")},
          TButtonCase{"bbCFG", Form->bbCFG, "CONFIG", QStringLiteral(u"Настройка параметров RS232")},
          TButtonCase{"bbDump", Form->bbDump, "DUMP", QStringLiteral(u"Дамп буфера")},
          TButtonCase{"bbOpenSwapFile", Form->bbOpenSwapFile, "bbOpenSwapFile", QString()}}) {
        EXPECT_EQ(Find<QPushButton>(*Form, c.Name), c.Button) << c.Name;
        EXPECT_EQ(c.Button->text(), QString::fromLatin1(c.Caption)) << c.Name;
        // For the button without a hint this compares with a null QString, which Qt treats as
        // equal to an empty one.
        EXPECT_EQ(c.Button->toolTip(), c.Hint) << c.Name;
    }

    EXPECT_EQ(Find<QCheckBox>(*Form, "cbUseCommutator"), Form->cbUseCommutator);
    EXPECT_EQ(Form->cbUseCommutator->text(), QStringLiteral("UC"));
    // Unchecked, a send starts with a single 00; checked, with 00 FF FF 00.
    EXPECT_FALSE(Form->cbUseCommutator->isChecked());
    EXPECT_EQ(Form->cbUseCommutator->toolTip(),
              QStringLiteral(u"Дополнительный #0#FF#FF#0 перед пакетом (при использовании коммутатора)"));

    EXPECT_EQ(Find<QRadioButton>(*Form, "rb_Dump_Packet"), Form->rb_Dump_Packet);
    EXPECT_EQ(Find<QRadioButton>(*Form, "rb_Dump_Easy"), Form->rb_Dump_Easy);
    EXPECT_EQ(Form->rb_Dump_Packet->text(), QStringLiteral("PCT"));
    EXPECT_EQ(Form->rb_Dump_Easy->text(), QStringLiteral("DUMP"));
    // The capture tests that never touch the mode buttons rely on this default.
    EXPECT_TRUE(Form->rb_Dump_Packet->isChecked());
    Form->rb_Dump_Easy->setChecked(true);
    // Checking one button has to release the other, so exactly one capture mode is selected.
    EXPECT_FALSE(Form->rb_Dump_Packet->isChecked());

    struct TLabelCase {
        const char *Name;
        QLabel *Label;
        const char *Text;
    };
    // The 000 totals are placeholders that the receive handler replaces with counts, even for an
    // empty chunk.
    for (const auto &c :
         {TLabelCase{"l1", Form->l1, "TotalRecive :"},
          TLabelCase{"lTotalRecived", Form->lTotalRecived, "000"},
          TLabelCase{"l2", Form->l2, "TotalSended :"}, TLabelCase{"lTotalSended", Form->lTotalSended, "000"},
          TLabelCase{"Label1", Form->Label1, "Status :"}, TLabelCase{"lStatus", Form->lStatus, "000"},
          TLabelCase{"lrepeat", Form->lrepeat, "lrepeat"}}) {
        EXPECT_EQ(Find<QLabel>(*Form, c.Name), c.Label) << c.Name;
        EXPECT_EQ(c.Label->text(), QString::fromLatin1(c.Text)) << c.Name;
    }
}

TEST_F(TerminalTest, ShownWindowShowsThePanelAndCutsOffTheSpareEdits)
{
    Form->show();
    const QRect client = Form->rect();
    EXPECT_TRUE(client.contains(Form->PanelFace->geometry()));
    // geometry() is relative to a widget's parent, so these controls are measured against the
    // panel's rect(), not the window's.
    for (QWidget *control : std::initializer_list<QWidget *>{
             Form->Image1, Form->Image2, Form->e_Send, Form->e_Receive, Form->e_Receive_HEX, Form->bbSend,
             Form->bbCFG, Form->bbDump, Form->bbOpenSwapFile, Form->cbUseCommutator, Form->rb_Dump_Packet,
             Form->rb_Dump_Easy, Form->l1, Form->lTotalRecived, Form->l2, Form->lTotalSended, Form->Label1,
             Form->lStatus, Form->lrepeat})
        EXPECT_TRUE(Form->PanelFace->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    // Testing for intersection, not containment, also catches an edit that is only partly visible.
    for (QLineEdit *spare : {Form->etest, Form->eReciveDatstr, Form->eReciveASCII, Form->E_Dump16})
        EXPECT_FALSE(client.intersects(spare->geometry())) << spare->objectName().toStdString();
    EXPECT_EQ(Form->Image1->size(), QSize(30, 30));
    Form->close();
}

TEST_F(TerminalTest, DumpButtonHandsTheReceiveBufferToTheDumpWindow)
{
    Form->bbDump->click();  // nothing wired in: nothing happens

    // Recording every call lets one comparison check both the number of calls and the pointer
    // passed.
    std::vector<const std::uint8_t *> shown;
    Form->ShowDumpWindow = [&](const std::uint8_t *Buffer) { shown.push_back(Buffer); };
    Form->bbDump->click();
    // Pointers are compared, not contents: the dump window must get the live FIFO buffer, not a
    // copy.
    EXPECT_EQ(shown, std::vector<const std::uint8_t *>{RxPacket.Fifo.Buffer});
}

TEST_F(TerminalTest, ConfigButtonShowsThePortSettingsDialog)
{
    QWidget *shown = nullptr;
    // Must be armed before the click, which does not return while the modal dialog runs its event
    // loop. The zero-delay timer fires inside that loop, and the captured local is still alive
    // then.
    QTimer::singleShot(0, Form.get(), [&] {
        shown = QApplication::activeModalWidget();
        // The cast gives null when no modal widget is active, so nothing is dereferenced and the
        // assertion below reports it.
        if (auto *dialog = qobject_cast<QDialog *>(shown))
            dialog->reject();
    });
    Form->bbCFG->click();
    // From here the pointer is only compared, never dereferenced, as the dialog may be gone once
    // click() returns.
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, Form.get());
}
