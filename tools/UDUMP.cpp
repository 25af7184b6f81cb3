#include "tools/UDUMP.h"

#include "protocol/Cp1251.h"
#include "protocol/HexText.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include <string>

TFormDUMP *FormDUMP = nullptr;

namespace {

// The window shows the first 16 KiB of the buffer, 16 rows of 16 bytes.
constexpr std::uint16_t ViewedSize = 0x4000;
// The highest base with a full page behind it: 0x4000 - 16 * 16 = 0x3F00, whose last byte is
// 0x3FFF.
constexpr std::uint16_t LastPageBase = 0x3F00;
constexpr int RowCount = 16;
constexpr int BytesPerRow = 16;

const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Teal(0x00, 0x80, 0x80);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor White(0xFF, 0xFF, 0xFF);

// Shared by the memo's document margin, the memo's size and the heading indent; these must change
// together or the headings and the rows go out of line.
constexpr int MemoTextMargin = 2;

// Typed texts are read as Windows-1251 bytes, like every 8-bit text of the device.
std::string ToCp1251(const QString &text)
{
    return Utf8ToCp1251(text.toStdString());
}

QString FromCp1251(const std::string &bytes)
{
    return QString::fromStdString(Cp1251ToUtf8(bytes));
}

QString HexWord(std::uint16_t w)
{
    return QString::fromStdString(WordToHex(w));
}

// Control characters, '@', and the range 0x7B..0xBF (braces, DEL, the
// Windows-1251 punctuation and the rarely used Cyrillic letters) show as ".".
bool ShownAsItself(std::uint8_t b)
{
    return (b >= 0x20 && b <= 0x3F) || (b >= 0x41 && b <= 0x7A) || b >= 0xC0;
}

// "Courier New" where installed, otherwise whatever fixed-pitch font the system has.
QFont DumpFont()
{
    QFont font(QStringLiteral("Courier New"));
    // The hint and the fixed-pitch flag steer the font substitution when the family is missing.
    // The columns of the dump line up only if every character has the same width.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(9);
    return font;
}

QFrame *CreatePanel(QWidget *parent, const QString &name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

// A read-only memo of exactly 16 rows of the given width, filling its panel.
QPlainTextEdit *CreateMemo(QFrame *panel, const QString &name, int columns)
{
    auto *memo = new QPlainTextEdit(panel);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setUndoRedoEnabled(false);
    // Tab skips the memos, while a click still gives them focus so that their text can be selected
    // and copied.
    memo->setFocusPolicy(Qt::ClickFocus);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // No scroll bars are needed, since the size set below fits all rows and columns; a bar would
    // cover part of them.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(DumpFont());
    memo->document()->setDocumentMargin(MemoTextMargin);

    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, Teal);
    palette.setColor(QPalette::Text, White);
    memo->setPalette(palette);

    const QFontMetrics metrics(memo->font());
    // Sized from the font instead of fixed pixels: columns digits wide and 16 lines high, plus the
    // document margin on both sides and a few spare pixels. The font must already be set on the
    // memo at this point.
    memo->setFixedSize(metrics.horizontalAdvance(QString(columns, QLatin1Char('0'))) + 2 * MemoTextMargin + 4,
                       RowCount * metrics.lineSpacing() + 2 * MemoTextMargin + 2);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    return memo;
}

// The column headings pass dumpFont so that their characters have the same width as those in the
// memo below. "ADDR" keeps the label's own font.
QLabel *CreateHeading(QWidget *parent, const QString &name, const QString &text, bool dumpFont)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = dumpFont ? DumpFont() : label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Teal);
    label->setPalette(palette);
    // Line the heading up with the text of the memo below it.
    label->setIndent(1 + MemoTextMargin);
    return label;
}

QLineEdit *CreateEdit(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setFixedWidth(56);
    return edit;
}

QPushButton *CreateBitmapButton(QWidget *parent, const QString &name, QStyle::StandardPixmap glyph,
                                const QString &hint)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setToolTip(hint);
    // Return in an edit must not press a button of this window.
    button->setAutoDefault(false);
    button->setFixedSize(32, 26);
    return button;
}

}  // namespace

// The order matters: the controls must exist before the event filter is handed out, because
// findChildren sees only what has been created by then.
TFormDUMP::TFormDUMP(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormDUMP"));
    setWindowTitle(QStringLiteral("   BUFFER :"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Silver);
    setPalette(palette);

    CreateControls();
    setFixedSize(604, 334);

    // The window sees the keys before its controls (they get them afterwards).
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>()) {
        // The popup menu is a child too, but it is a window of its own, so window() differs and it
        // gets no filter. The save dialog is created later and is not filtered either, so its keys
        // do not page the dump.
        if (child->window() == this)
            child->installEventFilter(this);
    }

    FormCreate();
}

void TFormDUMP::CreateControls()
{
    Label1 = CreateHeading(this, QStringLiteral("Label1"), QStringLiteral("ADDR"), false);
    Label2 = CreateHeading(this, QStringLiteral("Label2"),
                           QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"), true);
    Label3 = CreateHeading(this, QStringLiteral("Label3"), QStringLiteral("0123456789ABCDEF"), true);

    Panel1 = CreatePanel(this, QStringLiteral("Panel1"));
    Panel2 = CreatePanel(this, QStringLiteral("Panel2"));
    Panel3 = CreatePanel(this, QStringLiteral("Panel3"));
    mAddress = CreateMemo(Panel1, QStringLiteral("mAddress"), 4);
    // Three characters a byte, two digits and a space, give 48 columns. The space after the last
    // byte of a row is counted as well.
    mDumpHEX = CreateMemo(Panel2, QStringLiteral("mDumpHEX"), 3 * BytesPerRow);
    mDumpASCII = CreateMemo(Panel3, QStringLiteral("mDumpASCII"), BytesPerRow);

    // The initial text is only a placeholder: FormShow replaces it with the current base before
    // the first redraw.
    eBaseAddress = CreateEdit(this, QStringLiteral("eBaseAddress"), QStringLiteral("AADD"),
                              QStringLiteral("Двойной щелчок - применить !"));
    {
        QPalette palette = eBaseAddress->palette();
        palette.setColor(QPalette::Base, Teal);
        palette.setColor(QPalette::Text, Yellow);
        eBaseAddress->setPalette(palette);
        QFont font = eBaseAddress->font();
        font.setBold(true);
        eBaseAddress->setFont(font);
    }
    bbDecBaseAddress =
        CreateBitmapButton(this, QStringLiteral("bbDecBaseAddress"), QStyle::SP_ArrowBack, QString());
    bbIncBaseAddress =
        CreateBitmapButton(this, QStringLiteral("bbIncBaseAddress"), QStyle::SP_ArrowForward, QString());

    Panel6 = CreatePanel(this, QStringLiteral("Panel6"));
    // The group keeps the four buttons exclusive and passes the id given in addStep to
    // rbds_16Click, so the ids here and the cases there must match.
    FPageStepGroup = new QButtonGroup(this);
    auto *stepLayout = new QHBoxLayout(Panel6);
    stepLayout->setContentsMargins(6, 2, 6, 2);
    const auto addStep = [&](const QString &name, const QString &caption, int tag) {
        auto *button = new QRadioButton(caption, Panel6);
        button->setObjectName(name);
        FPageStepGroup->addButton(button, tag);
        stepLayout->addWidget(button);
        return button;
    };
    rbds_16 = addStep(QStringLiteral("rbds_16"), QStringLiteral("16"), 0);
    rbds_256 = addStep(QStringLiteral("rbds_256"), QStringLiteral("256"), 1);
    rbds_512 = addStep(QStringLiteral("rbds_512"), QStringLiteral("512"), 2);
    rbds_1024 = addStep(QStringLiteral("rbds_1024"), QStringLiteral("1024"), 3);
    // Checking a button from code sends no idClicked, so this does not set FPageStep. FormCreate
    // sets the matching 16 itself.
    rbds_16->setChecked(true);

    bbWriteToFile = CreateBitmapButton(this, QStringLiteral("bbWriteToFile"), QStyle::SP_DialogSaveButton,
                                       QStringLiteral("Записать в файл"));
    e_sAddr = CreateEdit(this, QStringLiteral("e_sAddr"), QStringLiteral("0000"),
                         QStringLiteral("Стартовый адрес"));
    Label4 = new QLabel(QStringLiteral("--"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    e_eAddr =
        CreateEdit(this, QStringLiteral("e_eAddr"), QStringLiteral("2000"), QStringLiteral("Конечный адрес"));
    e_MaxBytes = CreateEdit(this, QStringLiteral("e_MaxBytes"), QStringLiteral("0000"),
                            QStringLiteral("Количество байт для записи"));

    // One menu serves the three edits of the save row; each opens it at its own mouse position.
    pmCalc = new QMenu(this);
    pmCalc->setObjectName(QStringLiteral("pmCalc"));
    pCalc = pmCalc->addAction(QStringLiteral("Вычислить"));
    pCalc->setObjectName(QStringLiteral("pCalc"));

    // SaveDialog is made by each save: a file dialog runs a thread that
    // gathers and watches its folder, so none may exist between saves.
    FLastDirectory = QDir::currentPath();

    // Headings above the three memo panels, then the paging row and the save row.
    auto *dumpGrid = new QGridLayout;
    dumpGrid->setHorizontalSpacing(6);
    dumpGrid->setVerticalSpacing(2);
    dumpGrid->addWidget(Label1, 0, 0);
    dumpGrid->addWidget(Label2, 0, 1);
    dumpGrid->addWidget(Label3, 0, 2);
    dumpGrid->addWidget(Panel1, 1, 0);
    dumpGrid->addWidget(Panel2, 1, 1);
    dumpGrid->addWidget(Panel3, 1, 2);
    // The empty fourth column takes the spare width, which keeps the three panels packed to the
    // left.
    dumpGrid->setColumnStretch(3, 1);

    auto *pagingRow = new QHBoxLayout;
    pagingRow->addWidget(eBaseAddress);
    pagingRow->addWidget(bbDecBaseAddress);
    pagingRow->addWidget(bbIncBaseAddress);
    pagingRow->addWidget(Panel6);
    pagingRow->addStretch(1);

    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(e_sAddr);
    saveRow->addWidget(Label4);
    saveRow->addWidget(e_eAddr);
    saveRow->addSpacing(12);
    saveRow->addWidget(e_MaxBytes);
    saveRow->addWidget(bbWriteToFile);
    saveRow->addStretch(1);

    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(8, 6, 8, 6);
    windowLayout->setSpacing(4);
    windowLayout->addLayout(dumpGrid);
    windowLayout->addLayout(pagingRow);
    windowLayout->addLayout(saveRow);
    windowLayout->addStretch(1);

    // Turns typed hex digits into capitals as they are entered. textEdited reports only the user's
    // typing, so the setText inside does not call this handler again. setText moves the cursor to
    // the end, hence the saved position; without it, typing in the middle of the address would
    // jump.
    connect(eBaseAddress, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = eBaseAddress->cursorPosition();
        eBaseAddress->setText(upper);
        eBaseAddress->setCursorPosition(cursor);
    });
    connect(bbDecBaseAddress, &QPushButton::clicked, this, &TFormDUMP::bbDecBaseAddressClick);
    connect(bbIncBaseAddress, &QPushButton::clicked, this, &TFormDUMP::bbIncBaseAddressClick);
    connect(FPageStepGroup, &QButtonGroup::idClicked, this, &TFormDUMP::rbds_16Click);
    connect(bbWriteToFile, &QPushButton::clicked, this, &TFormDUMP::bbWriteToFileClick);
    connect(pCalc, &QAction::triggered, this, &TFormDUMP::pCalcClick);
    for (QLineEdit *edit : {e_sAddr, e_eAddr, e_MaxBytes}) {
        // Replaces the built-in edit menu on a right click with pmCalc.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &pos) { pmCalc->exec(edit->mapToGlobal(pos)); });
    }
}

void TFormDUMP::FormCreate()
{
    FBaseAddress = 0;
    FPageStep = 16;
}

void TFormDUMP::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous())
        FormShow();
}

void TFormDUMP::setVisible(bool visible)
{
    if (visible && !isVisible())
        PlaceBesideMain();
    QDialog::setVisible(visible);
}

// The frame 50 pixels right of and 50 below the main window's frame. Placed
// before the window first exists on the screen, the point is the frame's
// from the start; a window manager's frame then goes there, not the inside.
void TFormDUMP::PlaceBesideMain()
{
    QWidget *beside = PlaceBeside ? PlaceBeside : parentWidget();
    if (beside)
        move(beside->window()->frameGeometry().topLeft() + QPoint(50, 50));
}

void TFormDUMP::FormShow()
{
    eBaseAddress->setText(HexWord(FBaseAddress));
    eBaseAddressDblClick();
    bbWriteToFile->setEnabled(DumpBuffer != nullptr);
}

bool TFormDUMP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // A key that the focused control ignores travels on to its parents;
        // act only where it was delivered first, so each press counts once.
        QWidget *target = focusWidget();
        // With no focused control the window itself receives the key, so it counts as the first
        // target.
        if (!target)
            target = this;
        if (watched == target)
            FormKeyDown(static_cast<QKeyEvent *>(event)->key());
    } else if (watched == eBaseAddress && event->type() == QEvent::MouseButtonDblClick) {
        eBaseAddressDblClick();
    }
    // The key is passed on after paging, so the focused control still handles it in its own way.
    return QDialog::eventFilter(watched, event);
}

void TFormDUMP::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_PageDown: bbIncBaseAddressClick(); break;
    case Qt::Key_PageUp: bbDecBaseAddressClick(); break;
    case Qt::Key_Home:
        // Reuses the page-up handler for its redraw: with the base at 0 no step can be subtracted,
        // so the view lands on 0 for every step size.
        FBaseAddress = 0;
        bbDecBaseAddressClick();
        break;
    default: break;
    }
}

// Applies the address in the edit and redraws the page. The base comes from the text and not from
// FBaseAddress, so a caller that moves the base must write it to the edit first. For example
// "12A7" is cut to "12A", becomes "12A0" and shows 0x12A0..0x139F.
void TFormDUMP::eBaseAddressDblClick()
{
    // The fourth digit is ignored: the view starts on a row boundary.
    std::uint16_t base = HexToWord(ToCp1251(eBaseAddress->text()).substr(0, 3) + "0");
    // Keeps every index below 0x4000: a base of 0x3FA0 is pulled back to 0x3F00. The redraw loop
    // has no bounds check of its own and relies on this.
    if (base > LastPageBase)
        base = LastPageBase;
    FBaseAddress = base;
    // Shows the base really used, after rounding and capping, in place of what was typed.
    eBaseAddress->setText(HexWord(FBaseAddress));

    QStringList addresses;
    QStringList hexRows;
    QStringList charRows;
    for (int row = 0; row < RowCount; ++row) {
        const auto rowStart = static_cast<std::uint16_t>(FBaseAddress + BytesPerRow * row);
        addresses << HexWord(rowStart);
        // Without a buffer each row still adds an empty line, so the three memos keep the same
        // number of lines.
        if (!DumpBuffer) {
            hexRows << QString();
            charRows << QString();
            continue;
        }
        // The characters are gathered as raw Windows-1251 bytes and converted once the row is
        // complete. The hex text is plain ASCII and needs no conversion.
        std::string hex;
        std::string chars;
        for (int column = 0; column < BytesPerRow; ++column) {
            const std::uint8_t b = DumpBuffer[rowStart + column];
            hex += ByteToHex(b) + ' ';
            chars += ShownAsItself(b) ? static_cast<char>(b) : '.';
        }
        hexRows << QString::fromStdString(hex);
        charRows << FromCp1251(chars);
    }
    // Joining puts line ends only between rows. One after the last row would add a seventeenth
    // line, for which the memo has no room.
    mAddress->setPlainText(addresses.join(QLatin1Char('\n')));
    mDumpHEX->setPlainText(hexRows.join(QLatin1Char('\n')));
    mDumpASCII->setPlainText(charRows.join(QLatin1Char('\n')));
}

// Sets the distance for the next paging only; the page on show stays. An unknown tag leaves the
// step unchanged.
void TFormDUMP::rbds_16Click(int tag)
{
    switch (tag) {
    case 0: FPageStep = 16; break;
    case 1: FPageStep = 256; break;
    case 2: FPageStep = 512; break;
    case 3: FPageStep = 1024; break;
    default: break;
    }
}

// The check also prevents wrapping: 0x0080 - 0x0100 would become 0xFF80 in 16 bits, and the redraw
// would then cap it to the last page. Bases and steps are multiples of 16, so the trip through the
// edit loses nothing.
void TFormDUMP::bbDecBaseAddressClick()
{
    // A base below one step stays where it is rather than going to 0.
    if (FBaseAddress >= FPageStep)
        FBaseAddress = static_cast<std::uint16_t>(FBaseAddress - FPageStep);
    eBaseAddress->setText(HexWord(FBaseAddress));
    eBaseAddressDblClick();
}

// The comparison is made on the base before the step, so the sum never exceeds 0x4000. With a step
// of 1024, base 0x3C00 goes to 0x4000 and is drawn as 0x3F00, while base 0x3D00 fails the test and
// stays.
void TFormDUMP::bbIncBaseAddressClick()
{
    // Going past the end is capped by the redraw: the last page stays shown.
    if (ViewedSize - FPageStep >= FBaseAddress)
        FBaseAddress = static_cast<std::uint16_t>(FBaseAddress + FPageStep);
    eBaseAddress->setText(HexWord(FBaseAddress));
    eBaseAddressDblClick();
}

// Reads the range from the edits; the end address is exclusive, so "0000" to "2000" gives 8192
// bytes. After the three limits below, start <= end <= 0x4000 holds, so the subtraction cannot
// wrap and SaveRange stays within the viewed bytes.
void TFormDUMP::pCalcClick()
{
    FStartAddr = HexToWord(ToCp1251(e_sAddr->text()).substr(0, 4));
    FEndAddr = HexToWord(ToCp1251(e_eAddr->text()).substr(0, 4));
    // A start at or beyond the end gives an empty range: 3000 to 2000 counts 0 bytes.
    if (FStartAddr >= FEndAddr)
        FStartAddr = FEndAddr;
    // A start outside the view falls back to 0. With 5000 to 6000 the end is then cut to 0x4000,
    // and the range is all 16384 bytes.
    if (FStartAddr >= ViewedSize)
        FStartAddr = 0;
    if (FEndAddr >= ViewedSize)
        FEndAddr = ViewedSize;
    FByteCount = static_cast<std::uint16_t>(FEndAddr - FStartAddr);
    // Shown in decimal, unlike the addresses. This edit is output only: the count that gets saved
    // is FByteCount, whatever is typed here.
    e_MaxBytes->setText(QString::number(FByteCount));
}

void TFormDUMP::bbWriteToFileClick()
{
    // Recalculates first, so that the save uses the addresses now in the edits even if the menu
    // was never opened.
    pCalcClick();
    if (!DumpBuffer)
        return;
    // Off while the dialog is open; a cancelled or successful save turns it on again below.
    bbWriteToFile->setEnabled(false);
    const QString fileName = ChooseSaveFile();
    // After a failed save the button stays off until the window is shown again.
    if (!fileName.isEmpty() && !SaveRange(fileName))
        return;
    bbWriteToFile->setEnabled(true);
}

// The file the operator chose, or an empty name when the dialog was cancelled.
// The dialog lives for this choice only; the next one opens in its last folder.
QString TFormDUMP::ChooseSaveFile()
{
    QFileDialog dialog(this, QString(), FLastDirectory);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Points at a local object, so it must be cleared again before this method returns.
    SaveDialog = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    SaveDialog = nullptr;
    // Remembered after a cancel too, so the next dialog opens where the operator last browsed.
    FLastDirectory = dialog.directory().absolutePath();
    const QStringList chosen = dialog.selectedFiles();
    return accepted && !chosen.isEmpty() ? chosen.constFirst() : QString();
}

// Relies on bbWriteToFileClick having checked DumpBuffer and set the range. An existing file is
// emptied on opening, so a write that fails later leaves it incomplete. A range of 0 bytes makes
// an empty file and counts as success.
bool TFormDUMP::SaveRange(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::critical(
            this, QString(), QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    const auto *first = reinterpret_cast<const char *>(DumpBuffer + FStartAddr);
    // QFile buffers its writes, so a full disk may show up only in the flush; without it the error
    // would pass unnoticed.
    if (file.write(first, FByteCount) != FByteCount || !file.flush()) {
        QMessageBox::critical(this, QString(), QStringLiteral("Stream write error"));
        return false;
    }
    return true;
}
