#include "serial/UIO.h"

#include "protocol/Cp1251.h"
#include "protocol/HexText.h"
#include "protocol/WireFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <limits>
#include <memory>
#include <vector>

TFormIO *FormIO = nullptr;

namespace {

// The designed 464 x 209 is the outer size: inside a standard frame it
// leaves a client area just large enough for PanelFace (2, 2, 453 x 179).
// The spare edits below the panel are cut off.
constexpr int FormWidth = 456;
constexpr int FormHeight = 181;
constexpr int IconSize = 30;

constexpr std::int32_t BytesPerDumpLine = 16;

const char *const CrLf = "\r\n";

const QColor Navy(0x00, 0x00, 0x80);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Maroon(0x80, 0x00, 0x00);

void StyleEdit(QLineEdit *edit, const QColor &color)
{
    QFont font = edit->font();
    font.setBold(true);
    // Hex digits and command lines need no shaping; an update sets these
    // edits every exchange, and shaping was most of what a set cost.
    font.setStyleStrategy(QFont::PreferNoShaping);
    edit->setFont(font);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
}

QLabel *MakeIcon(QWidget *parent, const char *name)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(QString::fromLatin1(name));
    icon->setFixedSize(IconSize, IconSize);
    return icon;
}

void ShowIcon(QLabel *icon, const QPixmap &picture)
{
    if (!picture.isNull())
        icon->setPixmap(picture.scaled(IconSize, IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

TFormIO::TFormIO(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormIO"));
    setWindowTitle(QStringLiteral("FormIO"));
    CreateControls();
    FormCreate();
    LayOutEdits(false);  // created hidden
}

TFormIO::~TFormIO()
{
    // The port goes first, while the handler's controls and file still exist.
    if (Comm) {
        Comm->SetOnRecived(nullptr);
        delete Comm;
        Comm = nullptr;
    }
    FormClose();
}

void TFormIO::CreateControls()
{
    PanelFace = new QFrame(this);
    PanelFace->setObjectName(QStringLiteral("PanelFace"));
    PanelFace->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelFace->setGeometry(2, 2, 453, 179);

    // The pictures are the program's; start-up hands them over (SetIcons).
    Image1 = MakeIcon(PanelFace, "Image1");
    Image2 = MakeIcon(PanelFace, "Image2");

    auto makeEdit = [](QWidget *owner, const char *name, const char *text) {
        auto *edit = new QLineEdit(QString::fromLatin1(text), owner);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    e_Send = makeEdit(PanelFace, "e_Send", ">");
    StyleEdit(e_Send, Navy);
    e_Receive = makeEdit(PanelFace, "e_Receive", "<");
    StyleEdit(e_Receive, Red);
    // Grows with every chunk until the next send, up to its tail; QLineEdit's
    // default cap would cut it.
    e_Receive->setMaxLength(std::numeric_limits<int>::max());
    e_Receive_HEX = makeEdit(PanelFace, "e_Receive_HEX", "<");
    StyleEdit(e_Receive_HEX, Maroon);

    auto makeButton = [this](const char *name, const char *caption, const QString &hint) {
        auto *button = new QPushButton(QString::fromLatin1(caption), PanelFace);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setAutoDefault(false);
        return button;
    };
    bbSend = makeButton("bbSend", "SEND", QStringLiteral(u"Отправить пакет данных"));
    bbCFG = makeButton("bbCFG", "CONFIG", QStringLiteral(u"Настройка параметров RS232"));
    bbDump = makeButton("bbDump", "DUMP", QStringLiteral(u"Дамп буфера"));
    bbOpenSwapFile = makeButton("bbOpenSwapFile", "bbOpenSwapFile", QString());

    cbUseCommutator = new QCheckBox(QStringLiteral("UC"), PanelFace);
    cbUseCommutator->setObjectName(QStringLiteral("cbUseCommutator"));
    cbUseCommutator->setToolTip(
        QStringLiteral(u"Дополнительный #0#FF#FF#0 перед пакетом (при использовании коммутатора)"));

    rb_Dump_Packet = new QRadioButton(QStringLiteral("PCT"), PanelFace);
    rb_Dump_Packet->setObjectName(QStringLiteral("rb_Dump_Packet"));
    rb_Dump_Easy = new QRadioButton(QStringLiteral("DUMP"), PanelFace);
    rb_Dump_Easy->setObjectName(QStringLiteral("rb_Dump_Easy"));
    FDumpModeGroup = new QButtonGroup(this);
    FDumpModeGroup->addButton(rb_Dump_Packet);
    FDumpModeGroup->addButton(rb_Dump_Easy);
    rb_Dump_Packet->setChecked(true);

    auto makeLabel = [this](const char *name, const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text), PanelFace);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    l1 = makeLabel("l1", "TotalRecive :");
    lTotalRecived = makeLabel("lTotalRecived", "000");
    l2 = makeLabel("l2", "TotalSended :");
    lTotalSended = makeLabel("lTotalSended", "000");
    Label1 = makeLabel("Label1", "Status :");
    lStatus = makeLabel("lStatus", "000");
    lrepeat = makeLabel("lrepeat", "lrepeat");

    auto *face = new QGridLayout(PanelFace);
    face->setContentsMargins(6, 4, 6, 4);
    face->setHorizontalSpacing(6);
    face->setVerticalSpacing(3);
    face->addWidget(Image1, 0, 0);
    face->addWidget(e_Send, 0, 1);
    face->addWidget(Image2, 1, 0);
    face->addWidget(e_Receive, 1, 1);
    face->addWidget(e_Receive_HEX, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bbSend);
    buttons->addWidget(bbCFG);
    buttons->addWidget(bbDump);
    buttons->addWidget(bbOpenSwapFile);
    buttons->addStretch();
    buttons->addWidget(cbUseCommutator);
    face->addLayout(buttons, 3, 0, 1, 2);

    auto *status = new QGridLayout;
    status->setHorizontalSpacing(6);
    status->setVerticalSpacing(0);
    status->addWidget(rb_Dump_Packet, 0, 0);
    status->addWidget(rb_Dump_Easy, 1, 0);
    status->setColumnStretch(1, 1);
    status->addWidget(l1, 0, 2);
    status->addWidget(lTotalRecived, 0, 3);
    status->addWidget(l2, 1, 2);
    status->addWidget(lTotalSended, 1, 3);
    status->setColumnMinimumWidth(4, 12);
    status->addWidget(Label1, 0, 5);
    status->addWidget(lStatus, 0, 6);
    status->addWidget(lrepeat, 1, 5, 1, 2);
    status->setColumnMinimumWidth(3, 48);
    status->setColumnMinimumWidth(6, 36);
    face->addLayout(status, 4, 0, 1, 2);

    // Spare edits of the form, below the visible area; nothing uses them.
    int spareTop = FormHeight + 4;
    for (auto [edit, name] : {std::pair{&etest, "etest"}, std::pair{&eReciveDatstr, "eReciveDatstr"},
                              std::pair{&eReciveASCII, "eReciveASCII"}, std::pair{&E_Dump16, "E_Dump16"}}) {
        *edit = makeEdit(this, name, name);
        (*edit)->setGeometry(2, spareTop, 453, 21);
        spareTop += 24;
    }

    connect(bbSend, &QPushButton::clicked, this, [this] { bbSendPressed(); });
    connect(bbCFG, &QPushButton::clicked, this, [this] { bbCFGClick(); });
    connect(bbDump, &QPushButton::clicked, this, [this] { bbDumpClick(); });
    connect(bbOpenSwapFile, &QPushButton::clicked, this, [this] { bbOpenSwapFileClick(); });
    connect(e_Receive_HEX, &QLineEdit::textChanged, this, [this] { e_Receive_HEXChange(); });
}

void TFormIO::setVisible(bool visible)
{
    if (visible && !isVisible())
        PlaceOverMain();
    QDialog::setVisible(visible);
}

// Placed before it maps, so that the point is the frame's also the first
// time, when the window manager has not framed this window yet: its frame is
// taken to be as wide as the main window's.
void TFormIO::PlaceOverMain()
{
    if (!PlaceOver)
        return;
    const QWidget *over = PlaceOver->window();
    const QRect overFrame = over->frameGeometry();
    const QSize frameSize = size() + (overFrame.size() - over->size());
    move(overFrame.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2));
}

void TFormIO::FormCreate()
{
    setFixedSize(FormWidth, FormHeight);

    Comm = new TnrComm(this);
    Comm->SetOnRecived([this](const std::uint8_t *Buffer, std::uint32_t Recived) {
        ComRecived(Buffer, Recived);
        DeliverAnswers();
    });
    // CONFIG: the component reads and applies the line settings, this
    // window's dialog edits them (UIOConfig.cpp).
    Comm->SetConfigEditor([this](const std::string &portName, TLineSettings &settings) {
        return EditLineConfig(portName, settings);
    });
    Comm->SetOnHangUp([this](QObject *) { ComHangUp(); });

    FSwapFileOpen = false;
    FDumpCount = 0;
    FDumpLine.clear();
}

void TFormIO::SetIcons(const QPixmap &send, const QPixmap &receive)
{
    ShowIcon(Image1, send);
    ShowIcon(Image2, receive);
}

void TFormIO::SetHandleReDirect(QObject *receiver)
{
    FHandleReDirect = receiver;
}

QString TFormIO::SwapFilePath()
{
    return QDir::homePath() + QStringLiteral("/SWAPRX.TXT");
}

void TFormIO::bbSendClick()
{
    SendCommandLine(Utf8ToCp1251(e_Send->text().toStdString()));
}

void TFormIO::SendLine(const std::string &commandLine)
{
    if (Holding())
        FHeldSendLine = commandLine;
    else
        e_Send->setText(QString::fromStdString(Cp1251ToUtf8(commandLine)));
    SendCommandLine(commandLine);
}

void TFormIO::SendCommandLine(const std::string &line)
{
    FLine.ClearLastPacket();
    ClearReceived();
    ShowPacketHex(QString());

    if (line.empty())
        return;

    // Behind a commutator the device needs the longer prefix.
    const std::string frame = FLine.FramedRequest(line, cbUseCommutator->isChecked());
    Comm->Write(frame.data(), static_cast<std::int32_t>(frame.size()));
}

// The operator's SEND. After a hang-up the port is opened again first, as a
// port change does; a send of the command exchange never reopens it.
void TFormIO::bbSendPressed()
{
    if (Comm->HungUp())
        emit PortChangeWanted();
    bbSendClick();
}

void TFormIO::ComHangUp()
{
    lStatus->setText(QStringLiteral("False"));
    if (FHandleReDirect)
        QCoreApplication::postEvent(FHandleReDirect, new QEvent(WM_USER_LINE_LOST));
}

// Appends at the end without rebuilding the text. The edit keeps an undo step
// per inserted character until its text is set; the trim, once the text is a
// quarter over its tail, sets it and so bounds both.
void TFormIO::AppendReceived(const std::string &hexDigits)
{
    const QLatin1StringView digits(hexDigits.data(), static_cast<qsizetype>(hexDigits.size()));
    constexpr int TrimAt = ReceiveTailChars + ReceiveTailChars / 4;
    if (Holding()) {
        // The same text as the edit would end with, built without it.
        QString &text = FHeldReceived ? *FHeldReceived : FHeldReceived.emplace(e_Receive->text());
        text += digits;
        if (text.size() > TrimAt)
            text = text.right(ReceiveTailChars & ~1);
        return;
    }
    if (e_Receive->text().size() + digits.size() > TrimAt) {
        QString text = e_Receive->text() + digits;
        // Whole bytes: an even number of digits from the end.
        e_Receive->setText(text.right(ReceiveTailChars & ~1));
        return;
    }
    e_Receive->end(false);
    e_Receive->insert(digits);
}

void TFormIO::ClearReceived()
{
    if (Holding())
        FHeldReceived.emplace();
    else
        e_Receive->clear();
}

void TFormIO::ShowCounters(std::uint32_t totalRecived, std::uint32_t totalSended)
{
    if (Holding()) {
        FHeldTotalRecived = totalRecived;
        FHeldTotalSended = totalSended;
        return;
    }
    lTotalRecived->setText(QString::number(totalRecived));
    lTotalSended->setText(QString::number(totalSended));
}

void TFormIO::ShowQueued(std::uint16_t queued)
{
    if (Holding())
        FHeldQueued = queued;
    else
        lrepeat->setText(QString::number(queued));
}

void TFormIO::HoldRenderings(bool hold)
{
    if (!hold)
        ShowHeld();
    FHoldRenderings = hold;
}

// A label is set only when its text changes; an edit lays its text out anew
// on every set, so it is compared first.
void TFormIO::ShowHeld()
{
    if (FHeldSendLine) {
        const QString line = QString::fromStdString(Cp1251ToUtf8(*FHeldSendLine));
        if (e_Send->text() != line)
            e_Send->setText(line);
        FHeldSendLine.reset();
    }
    if (FHeldReceived) {
        if (e_Receive->text() != *FHeldReceived)
            e_Receive->setText(*FHeldReceived);
        FHeldReceived.reset();
    }
    if (FHeldTotalRecived)
        lTotalRecived->setText(QString::number(*FHeldTotalRecived));
    if (FHeldTotalSended)
        lTotalSended->setText(QString::number(*FHeldTotalSended));
    if (FHeldQueued)
        lrepeat->setText(QString::number(*FHeldQueued));
    FHeldTotalRecived.reset();
    FHeldTotalSended.reset();
    FHeldQueued.reset();
    ShowHeldPacketHex();
}

void TFormIO::ShowHeldPacketHex()
{
    if (!FHeldPacketHex)
        return;
    const QString hex = std::move(*FHeldPacketHex);
    FHeldPacketHex.reset();
    SetPacketHex(hex);
}

void TFormIO::ShowPacketHex(const QString &hex)
{
    if (HoldingPacketHex())
        FHeldPacketHex = hex;
    else
        SetPacketHex(hex);
}

// Unchanged, it raises no change; setting it would only lay it out again.
void TFormIO::SetPacketHex(const QString &hex)
{
    if (e_Receive_HEX->text() != hex)
        e_Receive_HEX->setText(hex);
}

// An edit lays out its text on every set, and that was most of what an
// exchange cost the hidden window. Without echo the text is kept (text(),
// the change signal and the capture work as ever) and nothing is laid out;
// the edits lay out what they hold once, as the window is shown.
void TFormIO::LayOutEdits(bool shown)
{
    const QLineEdit::EchoMode mode = shown ? QLineEdit::Normal : QLineEdit::NoEcho;
    for (QLineEdit *edit : {e_Send, e_Receive, e_Receive_HEX})
        edit->setEchoMode(mode);
}

void TFormIO::showEvent(QShowEvent *event)
{
    ShowHeld();
    LayOutEdits(true);
    QDialog::showEvent(event);
}

void TFormIO::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    LayOutEdits(false);
}

void TFormIO::ComRecived(const std::uint8_t *Buffer, std::uint32_t Recived)
{
    ShowCounters(Comm->TotalRecived(), Comm->TotalSended);
    // The packets are the line's; this window shows and captures the bytes.
    // Each packet's hex rendering is kept as it completes, before the next
    // can replace the last packet.
    std::vector<QString> completed;
    const TChunkReceipt receipt = FLine.ReceiveChunk(Buffer, Recived, [&](const TLPacket &packet) {
        completed.push_back(
            QString::fromLatin1(packet.HexText.data(), static_cast<qsizetype>(packet.HexText.size())));
    });
    if (!receipt.Taken)
        return;
    if (receipt.Stored)
        ShowReceived(Buffer, Recived);
    ShowQueued(receipt.Queued);

    // Every packet is shown, and so captured.
    for (const QString &hex : completed)
        ShowPacketHex(hex);
    // Answers wait for DeliverAnswers, so the main window handles them after
    // this chunk is done.
    if (FHandleReDirect)
        for (const TAnswerNotice &answer : receipt.Answers)
            FAnswers.push_back(std::make_unique<TAnswerNotification>(answer));
}

void TFormIO::DeliverAnswers()
{
    // Taken first: whatever the receiver does cannot add to the ones in hand.
    std::vector<std::unique_ptr<TAnswerNotification>> answers;
    answers.swap(FAnswers);
    for (const auto &answer : answers)
        if (FHandleReDirect)
            QCoreApplication::sendEvent(FHandleReDirect, answer.get());
}

// A chunk the FIFO took: the DUMP-mode capture lines and e_Receive.
void TFormIO::ShowReceived(const std::uint8_t *Buffer, std::uint32_t Recived)
{
    const bool dumpMode = rb_Dump_Easy->isChecked();
    std::string shown;
    for (std::uint32_t i = 0; i < Recived; ++i) {
        const std::uint8_t b = Buffer[i];
        if (dumpMode) {
            FDumpLine += ByteToHex(b);
            if (++FDumpCount == BytesPerDumpLine) {
                FDumpCount = 0;
                FDumpLine += CrLf;
                if (FSwapFileOpen)
                    WriteSwapFile(FDumpLine);
                FDumpLine.clear();
            }
        }
        if (b != FrameStart)  // frame starts are not shown
            shown += ByteToHex(b);
    }
    if (!shown.empty())
        AppendReceived(shown);
}

void TFormIO::e_Receive_HEXChange()
{
    if (rb_Dump_Packet->isChecked() && FSwapFileOpen)
        WriteSwapFile(Utf8ToCp1251(e_Receive_HEX->text().toStdString()) + CrLf);
}

void TFormIO::bbOpenSwapFileClick()
{
    // A held packet rendering came before the capture: it shows now, uncaptured.
    ShowHeldPacketHex();
    // A second press starts the capture again in a new, empty file.
    FormClose();
    FSwapFile.setFileName(SwapFilePath());
    // Unbuffered: every line reaches the file as it is written.
    FSwapFileOpen = FSwapFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void TFormIO::bbDumpClick()
{
    if (ShowDumpWindow)
        ShowDumpWindow(FLine.ReceiveBuffer());
}

void TFormIO::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TFormIO::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// A partly built DUMP line stays in FDumpLine for the next capture.
void TFormIO::FormClose()
{
    if (FSwapFileOpen) {
        FSwapFileOpen = false;
        FSwapFile.close();
    }
}

void TFormIO::WriteSwapFile(const std::string &line)
{
    // Failures are not reported; the capture is a service aid.
    FSwapFile.write(line.data(), static_cast<qint64>(line.size()));
}
