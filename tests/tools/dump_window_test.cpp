// The buffer dump window: the view, paging, the save range and saving.

#include "tests/support/ProcessWatchers.h"
#include "tools/UDUMP.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// A line break at the end would give one more, empty entry, so the counts of 16 below also prove
// that the columns have none.
QStringList Lines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// Upper case with leading zeros, as the window writes addresses: 0x100 gives "0100".
QString Hex4(int value)
{
    return QString::asprintf("%04X", value);
}

// Answers the window's modal dialogs as they appear: the save dialog with
// SaveAs (cancelled when empty), a message box by noting its text and closing it.
// The save dialog exists only while it is shown, so it is found then.
class TDialogDriver : public QObject {
public:
    // Filters the whole application, because the dialogs to answer do not exist yet; the
    // QApplication must.
    TDialogDriver() { qApp->installEventFilter(this); }
    ~TDialogDriver() override { qApp->removeEventFilter(this); }

    // Read when the dialog appears, so it must be set before the save is started.
    QString SaveAs;
    QStringList Messages;
    std::function<void(QFileDialog *)> WhenSaveShown;  // before it is answered

protected:
    // Acts on Show events alone. The answer is queued, not given here, because the dialog is still
    // in the middle of being shown; it runs when the dialog's own event loop gets to it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
            // Path and callback are copied into the queued call, which therefore does not depend
            // on later changes to the driver.
            const QString path = SaveAs;
            // With the dialog as context, Qt drops the call if the dialog is destroyed first.
            QMetaObject::invokeMethod(
                dialog,
                [dialog, path, whenShown = WhenSaveShown] {
                    if (whenShown)
                        whenShown(dialog);
                    auto *asDialog = static_cast<QDialog *>(dialog);  // QFileDialog::accept is protected
                    if (path.isEmpty()) {
                        asDialog->reject();
                        return;
                    }
                    // The dialog leaves a focused name field as it is.
                    if (QWidget *focused = dialog->focusWidget())
                        focused->clearFocus();
                    // Typed relative to the nearest folder that exists, as an operator
                    // would; the dialog cannot open a folder that is not there.
                    QDir folder = QFileInfo(path).dir();
                    // For "missing/dump.bin" in a temporary folder, one step up reaches the
                    // temporary folder, and the name selected below becomes "missing/dump.bin".
                    while (!folder.exists() && folder.cdUp()) {
                    }
                    dialog->setDirectory(folder);
                    dialog->selectFile(folder.relativeFilePath(path));
                    asDialog->accept();
                },
                Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            Messages << box->text();
            QMetaObject::invokeMethod(
                box, [box] { box->accept(); }, Qt::QueuedConnection);
        }
        // The event is only observed; the dialog still gets it.
        return false;
    }
};

class DumpWindowTest : public ::testing::Test {
protected:
    // Each byte is the low half of its index XOR the high half, so neighbouring pages differ: the
    // row at 0x0000 starts 00 01, the one at 0x0100 starts 01 00. A dump taken from the wrong page
    // cannot pass for the right one.
    void SetUp() override
    {
        // Exactly the 16 KiB the window may read, so a stray index shows under a sanitizer.
        for (std::size_t i = 0; i < Buffer.size(); ++i)
            Buffer[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        // Given before the first show: a window shown without a buffer lists addresses alone and
        // keeps saving off.
        Window.DumpBuffer = Buffer.data();
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    // Applies a base by calling the double-click handler directly, without key or mouse events;
    // the typing test covers those.
    void ShowBase(const QString &text)
    {
        Window.eBaseAddress->setText(text);
        Window.eBaseAddressDblClick();
    }

    // Builds the expected row from Buffer itself, with the blank that also follows the last byte.
    // The start may be at most 0x3FF0, or the loop runs past the buffer.
    QString HexRow(int start) const
    {
        QString row;
        for (int i = start; i < start + 16; ++i)
            row += QString::asprintf("%02X ", Buffer[static_cast<std::size_t>(i)]);
        return row;
    }

    // Declared before Window and so destroyed after it: the window holds a pointer into these
    // bytes.
    std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(0x4000);
    TFormDUMP Window;
};

TEST_F(DumpWindowTest, ControlsCarryTheirFormNames)
{
    // The search is for QWidget, which also finds the menu pmCalc; pCalc is an action, no widget,
    // and is checked through the menu.
    for (const char *name :
         {"Label1",           "Label2",           "Label3",   "Label4",     "Panel1",     "Panel2",
          "Panel3",           "Panel6",           "mAddress", "mDumpHEX",   "mDumpASCII", "eBaseAddress",
          "bbDecBaseAddress", "bbIncBaseAddress", "rbds_16",  "rbds_256",   "rbds_512",   "rbds_1024",
          "bbWriteToFile",    "e_sAddr",          "e_eAddr",  "e_MaxBytes", "pmCalc"})
        EXPECT_NE(Window.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("   BUFFER :"));
    EXPECT_EQ(Window.size(), QSize(604, 334));
    EXPECT_EQ(Window.pCalc->text(), QStringLiteral("Вычислить"));
    EXPECT_TRUE(Window.pmCalc->actions().contains(Window.pCalc));
    // Takes a window that was never shown, because showing writes the base in use back into the
    // edit.
    EXPECT_EQ(TFormDUMP().eBaseAddress->text(), QStringLiteral("AADD"));
}

// The low digit is dropped and the base capped at 0x3F00, the last start whose 256 bytes still fit
// (0x3F00 + 0x100 = 0x4000). Digits keep their place from the left, so "12" means 0x1200; a
// character that is no hex digit counts as 0 in its place, so "G1" means 0x0100.
TEST_F(DumpWindowTest, TypedBaseIsRoundedToARowAndCapped)
{
    struct TCase {
        const char *Typed;
        const char *ShownAs;  // upper-cased while typing
        int Base;
    };
    const TCase cases[] = {
        {"1234", "1234", 0x1230}, {"FFFF", "FFFF", 0x3F00}, {"3f0a", "3F0A", 0x3F00},
        {"0000", "0000", 0x0000}, {"12", "12", 0x1200},     {"", "", 0x0000},
        {"G1", "G1", 0x0100},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Typing adds to what is there, so the last case's text must go first; the empty case then
        // really applies an empty edit.
        Window.eBaseAddress->clear();
        QTest::keyClicks(Window.eBaseAddress, QString::fromLatin1(c.Typed));
        EXPECT_EQ(Window.eBaseAddress->text(), QString::fromLatin1(c.ShownAs));
        QTest::mouseDClick(Window.eBaseAddress, Qt::LeftButton);

        EXPECT_EQ(Window.BaseAddress(), c.Base);
        // The edit now shows the base applied, not the text typed: "FFFF" has become "3F00".
        EXPECT_EQ(Window.eBaseAddress->text(), Hex4(c.Base));
        const QStringList addresses = Lines(Window.mAddress);
        const QStringList hexRows = Lines(Window.mDumpHEX);
        const QStringList charRows = Lines(Window.mDumpASCII);
        // The sizes are asserted, not just expected, because the loop below indexes the lists.
        ASSERT_EQ(addresses.size(), 16);
        ASSERT_EQ(hexRows.size(), 16);
        ASSERT_EQ(charRows.size(), 16);
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(addresses[row], Hex4(c.Base + 16 * row));
            EXPECT_EQ(hexRows[row], HexRow(c.Base + 16 * row));
            // Only the width is checked here; which character a byte gives has its own test.
            EXPECT_EQ(charRows[row].size(), 16);
        }
    }
}

// The two ends differ. Going back by more than the base holds does nothing: 0x0300 is less than
// 0x0400, so it stays. Going forward past the end lands on the last page: 0x3E00 + 0x0200 = 0x4000
// becomes 0x3F00. Home goes to 0 whatever the step.
TEST_F(DumpWindowTest, PagingStaysInsideTheFirst16KiB)
{
    enum class TAction { BackButton, ForwardButton, PageUp, PageDown, Home };
    struct TCase {
        // Index into steps and stepSizes below, which must keep the same order.
        int Tag;
        int Start;
        TAction Action;
        int Expected;
    };
    const TCase cases[] = {
        {3, 0x0300, TAction::BackButton, 0x0300},  // below one step: stays
        {3, 0x0400, TAction::BackButton, 0x0000},
        {0, 0x3F00, TAction::ForwardButton, 0x3F00},  // last page: stays
        {2, 0x3E00, TAction::ForwardButton, 0x3F00},  // past the end: last page
        {1, 0x1000, TAction::PageUp, 0x0F00},
        {0, 0x0100, TAction::PageDown, 0x0110},  // once, though the edit passes the key on
        {0, 0x3EF0, TAction::PageDown, 0x3F00},
        {3, 0x2000, TAction::Home, 0x0000},
    };
    QRadioButton *steps[] = {Window.rbds_16, Window.rbds_256, Window.rbds_512, Window.rbds_1024};
    const int stepSizes[] = {16, 256, 512, 1024};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "step " << stepSizes[c.Tag] << " base " << Hex4(c.Start).toStdString());
        QTest::mouseClick(steps[c.Tag], Qt::LeftButton);
        // Asserted first, since with a wrong step the expected base would mean nothing.
        ASSERT_EQ(Window.PageStep(), stepSizes[c.Tag]);
        ShowBase(Hex4(c.Start));
        // The keys go to a range edit, to prove that they page the window even when another edit
        // has the focus.
        Window.e_sAddr->setFocus();
        // Puts the caret behind the text, so that finding it at 0 after Home shows the edit
        // handled the key as well.
        Window.e_sAddr->end(false);
        switch (c.Action) {
        case TAction::BackButton: QTest::mouseClick(Window.bbDecBaseAddress, Qt::LeftButton); break;
        case TAction::ForwardButton: QTest::mouseClick(Window.bbIncBaseAddress, Qt::LeftButton); break;
        case TAction::PageUp: QTest::keyClick(Window.e_sAddr, Qt::Key_PageUp); break;
        case TAction::PageDown: QTest::keyClick(Window.e_sAddr, Qt::Key_PageDown); break;
        case TAction::Home:
            QTest::keyClick(Window.e_sAddr, Qt::Key_Home);
            EXPECT_EQ(Window.e_sAddr->cursorPosition(), 0) << "the edit gets the key too";
            break;
        }
        // The stored base, the edit and the first address row must agree after each move.
        EXPECT_EQ(Window.BaseAddress(), c.Expected);
        EXPECT_EQ(Window.eBaseAddress->text(), Hex4(c.Expected));
        EXPECT_EQ(Lines(Window.mAddress).constFirst(), Hex4(c.Expected));
    }
}

// Tag 2 chooses 512 bytes; 7 and -1 lie outside the tags 0 to 3 and must change nothing.
TEST_F(DumpWindowTest, UnknownStepTagKeepsTheStep)
{
    Window.rbds_16Click(2);
    Window.rbds_16Click(7);
    Window.rbds_16Click(-1);
    EXPECT_EQ(Window.PageStep(), 512);
}

// The bytes sit at the edges of the shown ranges: 0x3F is shown and 0x40 is a dot, 0x41 is shown,
// 0x7A is shown and 0x7B is a dot, 0xBF is a dot and 0xC0 is the first Cyrillic letter. The
// sixteen cases fill exactly one row.
TEST_F(DumpWindowTest, CharacterColumnShowsPrintableAndCyrillicBytes)
{
    struct TCase {
        std::uint8_t Byte;
        const char *Shown;  // UTF-8
    };
    const TCase cases[] = {
        {0x40, "."}, {0x41, "A"}, {0xC0, "А"}, {0xFF, "я"}, {0x7A, "z"}, {0x7B, "."},
        {0x20, " "}, {0x3F, "?"}, {0x1F, "."}, {0x00, "."}, {0xA8, "."}, {0xBF, "."},
        {0x30, "0"}, {0xD0, "Р"}, {0x7F, "."}, {0x5A, "Z"},
    };
    // Changed before ShowBase, which is what fills the columns again from the buffer.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Buffer[0x0100 + i] = cases[i].Byte;
    ShowBase(QStringLiteral("0100"));
    const QString row = Lines(Window.mDumpASCII).constFirst();
    ASSERT_EQ(row.size(), 16);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(row.mid(static_cast<qsizetype>(i), 1), QString::fromUtf8(cases[i].Shown))
            << "byte " << int(cases[i].Byte);
    // The hex column keeps the real values, also where the character column has a dot.
    EXPECT_EQ(Lines(Window.mDumpHEX).constFirst(),
              QStringLiteral("40 41 C0 FF 7A 7B 20 3F 1F 00 A8 BF 30 D0 7F 5A "));
}

// The end is cut to 0x4000, so 3000-5000 gives 0x1000 = 4096 bytes. A start beyond the buffer
// becomes 0, so 5000-6000 saves all 16384. A start after the end is pulled down to it, leaving 0
// bytes at 0x1000. Digits again count from the left: "1" is 0x1000, and "10000" is read by its
// first four digits, also 0x1000.
TEST_F(DumpWindowTest, SaveRangeIsClampedToTheBuffer)
{
    struct TCase {
        const char *Start;
        const char *End;
        int StartAddr;
        int ByteCount;
    };
    const TCase cases[] = {
        {"0000", "2000", 0x0000, 8192}, {"3000", "5000", 0x3000, 4096}, {"5000", "6000", 0x0000, 16384},
        {"2000", "1000", 0x1000, 0},    {"0000", "1", 0x0000, 4096},    {"0000", "3fff", 0x0000, 0x3000},
        {"1000", "10000", 0x1000, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << "-" << c.End);
        Window.e_sAddr->setText(QString::fromLatin1(c.Start));
        Window.e_eAddr->setText(QString::fromLatin1(c.End));
        // The menu action takes the range from the two edits; the getters and e_MaxBytes show its
        // result.
        Window.pCalc->trigger();
        EXPECT_EQ(Window.StartAddr(), c.StartAddr);
        EXPECT_EQ(Window.ByteCount(), c.ByteCount);
        EXPECT_EQ(Window.e_MaxBytes->text(), QString::number(c.ByteCount));
        EXPECT_EQ(Window.e_sAddr->text(), QString::fromLatin1(c.Start)) << "range edits keep what was typed";
    }
}

// Covers a range inside the buffer (0x30 - 0x10 = 0x20 bytes), one clamped to the whole buffer and
// an empty one.
TEST_F(DumpWindowTest, SavingWritesExactlyTheRange)
{
    struct TCase {
        const char *Start;
        const char *End;
        int First;
        int Count;
    };
    const TCase cases[] = {{"0010", "0030", 0x10, 0x20}, {"5000", "6000", 0, 0x4000}, {"2000", "1000", 0, 0}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDialogDriver driver;
    int index = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << "-" << c.End);
        driver.SaveAs = dir.filePath(QStringLiteral("dump%1.bin").arg(index++));
        {
            // A file already there is replaced, not appended to.
            QFile old(driver.SaveAs);
            // The block closes this file before the save, so its bytes are on disk by then.
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // Longer than the whole buffer (0x5000 against 0x4000), so a file that is not cut
            // shows leftover bytes in any case.
            old.write(QByteArray(0x5000, 'x'));
        }
        Window.e_sAddr->setText(QString::fromLatin1(c.Start));
        Window.e_eAddr->setText(QString::fromLatin1(c.End));
        // pCalc is not triggered first: the click itself must take the range from the edits. It
        // returns after the driver has answered the dialog, so the file can be read at once.
        QTest::mouseClick(Window.bbWriteToFile, Qt::LeftButton);

        QFile saved(driver.SaveAs);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray expected(reinterpret_cast<const char *>(Buffer.data()) + c.First, c.Count);
        EXPECT_EQ(saved.readAll(), expected);
        // A save that worked leaves the button usable, unlike a failed one.
        EXPECT_TRUE(Window.bbWriteToFile->isEnabled());
    }
    EXPECT_TRUE(driver.Messages.isEmpty());
}

// A shown file dialog runs a thread that watches its folder: no dialog, and
// no watcher, may exist while none is shown, and the next save's dialog opens
// where the last one was left.
TEST_F(DumpWindowTest, SaveDialogLivesOnlyWhileShownAndKeepsItsFolder)
{
    // Checks the pointer and the children, since a dialog could be left behind after the pointer
    // was cleared.
    const auto noDialog = [this] {
        return Window.SaveDialog == nullptr && Window.findChildren<QFileDialog *>().isEmpty();
    };
    EXPECT_TRUE(noDialog()) << "a save dialog exists before saving was asked for";
    // The count covers the whole process, so a watcher from anywhere else would fail this too.
    EXPECT_EQ(InotifyDescriptors(), 0) << "a folder is watched before saving was asked for";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    TDialogDriver driver;
    driver.SaveAs = dir.filePath(QStringLiteral("sub/first.bin"));
    QFileDialog *shown = nullptr;
    int watchersWhileShown = 0;
    // Runs while the dialog is up and before it is answered, the one moment its settings can be
    // checked.
    driver.WhenSaveShown = [&](QFileDialog *dialog) {
        // Afterwards compared with null and nothing more: the dialog is gone by then and must not
        // be used.
        shown = dialog;
        EXPECT_EQ(Window.SaveDialog, dialog);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("SaveDialog"));
        EXPECT_EQ(dialog->parentWidget(), &Window);
        EXPECT_TRUE(dialog->isVisible() && dialog->isModal());
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath())
            << "the first dialog opens in the working folder";
        watchersWhileShown = InotifyDescriptors();
    };
    QTest::mouseClick(Window.bbWriteToFile, Qt::LeftButton);
    ASSERT_NE(shown, nullptr) << "no save dialog was shown";
    // Gives the zero counts their meaning: a counter that never finds a watcher would pass them as
    // well.
    EXPECT_GT(watchersWhileShown, 0) << "the count sees no watcher at all";
    EXPECT_TRUE(QFile::exists(driver.SaveAs));
    EXPECT_TRUE(noDialog()) << "the dialog outlived its save";
    EXPECT_EQ(InotifyDescriptors(), 0) << "a folder is still watched";

    // Cancelled, and then once more: each opens where the one before ended.
    for (const char *pass : {"cancelled", "after a cancel"}) {
        SCOPED_TRACE(pass);
        QString openedIn;
        // With no name the driver rejects the dialog. Both passes cancel: the first opens where
        // the accepted save ended, the second shows that cancelling keeps that folder too.
        driver.SaveAs.clear();
        driver.WhenSaveShown = [&](QFileDialog *dialog) { openedIn = dialog->directory().absolutePath(); };
        Window.bbWriteToFileClick();
        EXPECT_EQ(openedIn, QDir(dir.filePath(QStringLiteral("sub"))).absolutePath());
        EXPECT_TRUE(noDialog());
    }
    EXPECT_TRUE(driver.Messages.isEmpty());
}

TEST_F(DumpWindowTest, EmptyRangeStillCreatesAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDialogDriver driver;
    driver.SaveAs = dir.filePath(QStringLiteral("empty.bin"));
    // The start lies after the end, so the range holds 0 bytes.
    Window.e_sAddr->setText(QStringLiteral("2000"));
    Window.e_eAddr->setText(QStringLiteral("1000"));
    Window.bbWriteToFileClick();
    // Asserted before the size, because QFile gives 0 for a missing file too.
    ASSERT_TRUE(QFile::exists(driver.SaveAs));
    EXPECT_EQ(QFile(driver.SaveAs).size(), 0);
}

TEST_F(DumpWindowTest, CancelledSaveWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDialogDriver driver;  // no file name: the dialog is cancelled
    Window.bbWriteToFileClick();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // Cancelling is no failure, so saving stays on.
    EXPECT_TRUE(Window.bbWriteToFile->isEnabled());
    EXPECT_TRUE(driver.Messages.isEmpty());
}

TEST_F(DumpWindowTest, UncreatableFileIsReportedAndSavingStaysOffUntilShownAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDialogDriver driver;
    // The folder "missing" is never made, so creating the file must fail and the save must not
    // make the folder itself.
    driver.SaveAs = dir.filePath(QStringLiteral("missing/dump.bin"));
    Window.bbWriteToFileClick();

    ASSERT_EQ(driver.Messages.size(), 1);
    EXPECT_EQ(driver.Messages.constFirst(), QStringLiteral("Cannot create file ") + driver.SaveAs);
    EXPECT_FALSE(QFile::exists(driver.SaveAs));
    EXPECT_FALSE(Window.bbWriteToFile->isEnabled());

    // Showing the window again is what turns saving back on.
    Window.hide();
    Window.show();
    EXPECT_TRUE(Window.bbWriteToFile->isEnabled());
}

TEST_F(DumpWindowTest, FailedWriteIsReported)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TDialogDriver driver;
    // This device opens like a file but refuses each write as if the disk were full, so the save
    // gets past creating and fails in writing.
    driver.SaveAs = QStringLiteral("/dev/full");
    Window.bbWriteToFileClick();
    // Comparing the whole list also proves that no second message came.
    EXPECT_EQ(driver.Messages, QStringList{QStringLiteral("Stream write error")});
    EXPECT_FALSE(Window.bbWriteToFile->isEnabled());
}

TEST_F(DumpWindowTest, ShowingKeepsTheLastBaseAndPlacesTheWindowBesideTheMain)
{
    // Applied, unlike the FFFF set further down, so this is the base that must survive hiding.
    ShowBase(QStringLiteral("1230"));
    Window.hide();
    Window.eBaseAddress->setText(QStringLiteral("FFFF"));  // typed, never applied

    QWidget mainWindow;
    mainWindow.setGeometry(120, 90, 640, 480);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // Set while the window is hidden, because the place is taken when it is shown.
    Window.PlaceBeside = &mainWindow;
    Window.show();

    EXPECT_EQ(Window.eBaseAddress->text(), QStringLiteral("1230"));
    EXPECT_EQ(Lines(Window.mAddress).constFirst(), QStringLiteral("1230"));
    EXPECT_EQ(Window.frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft() + QPoint(50, 50));
}

// Does without the fixture, which would set DumpBuffer.
TEST(DumpWindowWithoutBuffer, ShowsAddressesOnlyAndCannotSave)
{
    TFormDUMP window;
    TDialogDriver driver;
    window.show();
    EXPECT_EQ(Lines(window.mAddress).size(), 16);
    // The hex column keeps its 15 line breaks, so 16 empty rows stay level with the addresses.
    EXPECT_EQ(Lines(window.mDumpHEX), QStringList(16, QString()));
    EXPECT_FALSE(window.bbWriteToFile->isEnabled());
    bool asked = false;
    driver.WhenSaveShown = [&](QFileDialog *) { asked = true; };
    // Calls the handler directly, since a disabled button would swallow a click and prove nothing
    // about it.
    window.bbWriteToFileClick();
    EXPECT_FALSE(asked) << "a save dialog was shown";
    EXPECT_EQ(window.SaveDialog, nullptr);
    EXPECT_TRUE(driver.Messages.isEmpty());
}

}  // namespace

// The suite's home is its own: what Qt keeps for a file dialog (its history
// of folders) goes there, never into the user's configuration.
TEST(PrivateHome, QtKeepsItsSettingsInsideTheSuitesOwnHome)
{
    const QString home = QDir::homePath();
    // The name proves that main called UsePrivateHome before anything asked for the home folder.
    EXPECT_TRUE(home.contains(QStringLiteral("korvana-test-home-"))) << home.toStdString();
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericCacheLocation,
                                QStandardPaths::GenericDataLocation})
        EXPECT_TRUE(QStandardPaths::writableLocation(location).startsWith(home + QLatin1Char('/')))
            << QStandardPaths::writableLocation(location).toStdString();
}
