#include "app/UMain.h"

#include "app/PictureImage.h"
#include "app/SkinPictures.h"
#include "app/StatusLog.h"
#include "app/WindowExchange.h"
#include "dialogue/DeviceInfo.h"
#include "dialogue/FirmwareUpdate.h"
#include "package/Package.h"
#include "serial/PortFailureText.h"
#include "serial/UIO.h"
#include "serial/Ucomm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstdio>

TFormMain *FormMain = nullptr;

namespace {

const QColor Silver(192, 192, 192);
const QColor Navy(0, 0, 128);

// The visible part of the window; the rest of the designed area is the
// service area, clipped away.
constexpr QSize ClientSize(632, 446);
constexpr QPoint ScreenPosition(30, 166);

constexpr int BannerWidth = 400;
constexpr int BannerHeight = 150;
constexpr int ProgressSteps = 100;
constexpr int ProgressStripWidth = BannerWidth / ProgressSteps;

constexpr QRect PercentPlace(504, 176, 22, 16);

constexpr int ButtonTimerMs = 300;
constexpr int AnswerTimeoutMs = TCommandExchange::DefaultAnswerTimeoutMs;

// The window shows no dialog when a port will not open; the operator who
// started it from a terminal reads why there, e.g.
// "korvana: COM1 (/dev/ttyS0): cannot open: not found".
void ReportPortFailure(const TnrComm &comm)
{
    const std::string name = TnrComm::PortName(comm.ComPort());
    const std::string reason = PortFailureReason(comm.LastError(), PermissionHint("dialout"));
    std::fprintf(stderr, "korvana: %s (%s): cannot open: %s\n", name.c_str(), PortDevicePath(name).c_str(),
                 reason.c_str());
}

// Index 6 of the speed box ("9600") and 0 of the port box ("COM1").
constexpr int DefaultBaudIndex = cbr9600;
constexpr int DefaultPortIndex = cpCOM1;

// Windows-1251 bytes of the log texts.
constexpr const char *LogOk = "OK.";
constexpr const char *LogBadFile =
    "\xCD\xE5\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB\xE9 \xF4\xE0\xE9\xEB !";  // "Некорректный файл !"
constexpr const char *LogHello = "> Hello, User ;)";

QFont SansSerif(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The designed sizes were measured in a font that may be missing here: a
// caption that does not fit gets a smaller size of the same face.
void FitFontToWidth(QLabel *label)
{
    QFont font = label->font();
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

template <class Widget>
Widget *Place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

TPictureImage *Picture(QWidget *parent, const char *name, int left, int top, int width, int height,
                       const QImage &picture, bool visible)
{
    auto *image = Place(new TPictureImage(parent), name, left, top, width, height);
    if (!picture.isNull())
        image->setPixmap(QPixmap::fromImage(picture));
    image->setVisible(visible);
    return image;
}

QLabel *StillPicture(QWidget *parent, const char *name, int left, int top, int width, int height,
                     const QImage &picture)
{
    auto *image = Place(new QLabel(parent), name, left, top, width, height);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!picture.isNull())
        image->setPixmap(QPixmap::fromImage(picture));
    return image;
}

std::string LocalPath(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

}  // namespace

TFormMain::TFormMain(QWidget *parent) : QWidget(parent, Qt::Window)
{
    InitSkinPictures();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("  KORVANA!"));
    // Fixed single border: system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(SansSerif(11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Silver);
    setPalette(palette);
    setAutoFillBackground(true);
    move(ScreenPosition);

    CreateControls();
    CreateComponents();
    FExchangeHost = std::make_unique<TWindowExchangeHost>(eReciveDatstr, eReciveASCII, cbIdDevice_Tavrin,
                                                          TimerWaitRecive);
    FExchange = std::make_unique<TCommandExchange>(TPacketLine(), *FExchangeHost);
    SetTabOrder();
    FormCreate();
    ConnectHandlers();
}

TFormMain::~TFormMain()
{
    if (FormMain == this)
        FormMain = nullptr;
}

void TFormMain::SetTerminal(TFormIO *terminal)
{
    FTerminal = terminal;
    FExchangeHost->SetTerminal(terminal);
}

void TFormMain::CreateControls()
{
    // Visible part. Creation order is stacking order: later images lie on top.
    imgBackground = Picture(this, "imgBackground", 0, 0, 632, 446, SkinPicture(Background, Silver), true);

    FBannerColor = SkinPicture(BannerColor, QColor(40, 110, 200));
    FBannerBW = SkinPicture(BannerBW, QColor(128, 128, 128));
    imgBanner = StillPicture(this, "imgBanner", 28, 28, BannerWidth, BannerHeight, QImage());

    // Each button: pressed _2 at the bottom, highlighted _1, hover zone _3 on top.
    imgBut_File_2 = Picture(this, "imgBut_File_2", 523, 23, 100, 44, SkinPicture(File2, Navy), false);
    imgBut_File_1 = Picture(this, "imgBut_File_1", 523, 23, 100, 44, SkinPicture(File1, Qt::blue), false);
    imgBut_File_3 = Picture(this, "imgBut_File_3", 527, 23, 95, 44, QImage(), true);
    imgBut_Start_2 = Picture(this, "imgBut_Start_2", 486, 74, 138, 40, SkinPicture(Start2, Navy), false);
    imgBut_Start_1 = Picture(this, "imgBut_Start_1", 486, 74, 138, 40, SkinPicture(Start1, Qt::blue), false);
    imgBut_Start_3 = Picture(this, "imgBut_Start_3", 486, 74, 139, 45, QImage(), true);
    imgBut_Exit_2 = Picture(this, "imgBut_Exit_2", 511, 123, 113, 45, SkinPicture(Exit2, Navy), false);
    imgBut_Exit_1 = Picture(this, "imgBut_Exit_1", 511, 123, 113, 45, SkinPicture(Exit1, Qt::blue), false);
    imgBut_Exit_3 = Picture(this, "imgBut_Exit_3", 511, 123, 113, 37, QImage(), true);
    imgBut_Info_2 = Picture(this, "imgBut_Info_2", 574, 347, 44, 58, SkinPicture(Info2, Navy), false);
    imgBut_Info_1 = Picture(this, "imgBut_Info_1", 574, 347, 44, 58, SkinPicture(Info1, Qt::blue), true);
    imgBut_Info_3 = Picture(this, "imgBut_Info_3", 574, 347, 44, 58, SkinPicture(Info3, Qt::gray), true);

    Label1 = Place(new QLabel(QStringLiteral("Ver. 1.08"), this), "Label1", 572, 420, 43, 13);
    FitFontToWidth(Label1);
    imgGirlColor =
        StillPicture(this, "imgGirlColor", 561, 171, 69, 171, SkinPicture(GirlColor, QColor(200, 120, 120)));
    imgGirlColor->setToolTip(QStringLiteral("Select COM-x (mouse-right)"));

    labProgressPercent = Place(new QLabel(QStringLiteral("0%"), this), "labProgressPercent", PercentPlace.x(),
                               PercentPlace.y(), PercentPlace.width(), PercentPlace.height());
    labProgressPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labProgressPercent->setFont(SansSerif(13, true));
    QPalette percentPalette = labProgressPercent->palette();
    percentPalette.setColor(QPalette::WindowText, Navy);
    labProgressPercent->setPalette(percentPalette);

    memoNewInfo = Place(CreateStatusLog(this), "memoNewInfo", 28, 216, 517, 200);
    memoNewInfo->setTabChangesFocus(true);
    StatusLogAppend(memoNewInfo, LogHello);

    // Service area: outside the visible part, working storage of the procedures.
    imgBannerBW = StillPicture(this, "imgBannerBW", 636, 4, BannerWidth, BannerHeight, FBannerBW);
    imgGirlBW = StillPicture(this, "imgGirlBW", 644, 0, 69, 171, SkinPicture(GirlBW, Qt::gray));

    Memo1 = Place(new QPlainTextEdit(this), "Memo1", 716, 56, 125, 133);
    Memo1->setTabChangesFocus(true);  // Tab moves on along the tab order, never into the text
    Memo1->setPlainText(QStringLiteral("File : 523/23\nStart : 486/74\nExit : 511/123\n\nGirl : 561/171\n"));

    eReciveDatstr =
        Place(new QLineEdit(QStringLiteral("eReciveDatstr"), this), "eReciveDatstr", 668, 216, 169, 21);
    eReciveASCII =
        Place(new QLineEdit(QStringLiteral("eReciveASCII"), this), "eReciveASCII", 668, 236, 169, 21);
    bbStop = Place(new QPushButton(QStringLiteral("bbStop"), this), "bbStop", 764, 256, 75, 25);
    bbCallFormIO =
        Place(new QPushButton(QStringLiteral("bbCallFormIO"), this), "bbCallFormIO", 764, 280, 75, 25);

    pRS232Config = Place(new QFrame(this), "pRS232Config", 1, 500, 632, 446);
    pRS232Config->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pRS232Config->setAutoFillBackground(true);
    imgBackInfo = StillPicture(pRS232Config, "imgBackInfo", 1, 1, 630, 444, QImage());

    cbIdDevice_Tavrin = Place(new QComboBox(this), "cbIdDevice_Tavrin", 724, 196, 113, 21);
    cbIdDevice_Tavrin->setEditable(true);
    cbIdDevice_Tavrin->setInsertPolicy(QComboBox::NoInsert);
    cbIdDevice_Tavrin->setEditText(QStringLiteral("9049"));

    lBaud = Place(new QLabel(QStringLiteral("lPort"), this), "lBaud", 716, 264, 21, 13);
    lPort = Place(new QLabel(QStringLiteral("lPort"), this), "lPort", 716, 280, 21, 13);

    // Same order as BaudRateTable: a list index is a TBaudRate ordinal.
    cbSelectBaud = Place(new QComboBox(this), "cbSelectBaud", 728, 304, 113, 21);
    cbSelectBaud->setEditable(true);
    cbSelectBaud->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an item
    for (const auto speed : BaudRateTable)
        cbSelectBaud->addItem(QString::number(speed));
    cbSelectBaud->setEditText(QStringLiteral("cbSelectBaud"));
    cbSelectBaud->setToolTip(QStringLiteral("Скорость обмена по COM порту"));
    cbSelectBaud->setFont(SansSerif(11, true));

    eFileName_News =
        Place(new QLineEdit(QStringLiteral("eFileName_News"), this), "eFileName_News", 720, 324, 121, 21);
    e_Answer = Place(new QLineEdit(this), "e_Answer", 720, 348, 121, 21);

    cbSelectPort = Place(new QComboBox(this), "cbSelectPort", 692, 372, 148, 21);
    cbSelectPort->addItems(
        {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    cbSelectPort->setToolTip(QStringLiteral("Выберите COM порт"));
    cbSelectPort->setFont(SansSerif(11, true));

    imgBannerColor = StillPicture(this, "imgBannerColor", 644, 336, BannerWidth, BannerHeight, FBannerColor);

    for (QComboBox *box : {cbSelectBaud, cbSelectPort}) {
        QPalette boxPalette = box->palette();
        boxPalette.setColor(QPalette::Base, Silver);
        boxPalette.setColor(QPalette::Button, Silver);
        box->setPalette(boxPalette);
    }
}

void TFormMain::CreateComponents()
{
    tmButInfo = new QTimer(this);
    tmButInfo->setObjectName(QStringLiteral("tmButInfo"));
    tmButInfo->setInterval(ButtonTimerMs);

    // Off between exchanges; it runs once from creation and stops itself.
    TimerWaitRecive = new QTimer(this);
    TimerWaitRecive->setObjectName(QStringLiteral("TimerWaitRecive"));
    TimerWaitRecive->setTimerType(Qt::PreciseTimer);
    TimerWaitRecive->setInterval(AnswerTimeoutMs);
    TimerWaitRecive->start();

    // odGetFileName is made by each File action: a shown file dialog
    // watches its folder, so none exists between choices.
    FLastDirectory = QDir::currentPath();

    pmSelectPort = new QMenu(this);
    pmSelectPort->setObjectName(QStringLiteral("pmSelectPort"));
    const std::array<std::pair<QAction **, const char *>, 4> items{{
        {&ppm_SelectCOM1, "ppm_SelectCOM1"},
        {&ppm_SelectCOM2, "ppm_SelectCOM2"},
        {&ppm_SelectCOM3, "ppm_SelectCOM3"},
        {&ppmSelectCOM4, "ppmSelectCOM4"},
    }};
    int port = 0;
    for (const auto &[action, name] : items) {
        *action = pmSelectPort->addAction(QStringLiteral("COM%1").arg(++port));
        (*action)->setObjectName(QString::fromLatin1(name));
    }
}

void TFormMain::SetTabOrder()
{
    const QWidget *order[] = {memoNewInfo,  Memo1,          eReciveDatstr,     eReciveASCII,
                              bbStop,       bbCallFormIO,   cbIdDevice_Tavrin, cbSelectBaud,
                              cbSelectPort, eFileName_News, e_Answer};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i - 1]), const_cast<QWidget *>(order[i]));
}

// Connected after the creation event, so its selections raise no change.
void TFormMain::ConnectHandlers()
{
    connect(imgBut_File_3, &TPictureImage::MouseMove, this, &TFormMain::imgBut_File_3MouseMove);
    connect(imgBut_Start_3, &TPictureImage::MouseMove, this, &TFormMain::imgBut_Start_3MouseMove);
    connect(imgBut_Exit_3, &TPictureImage::MouseMove, this, &TFormMain::imgBut_Exit_3MouseMove);
    connect(imgBackground, &TPictureImage::MouseMove, this, &TFormMain::imgBackgroundMouseMove);
    // Which mouse button went down does not matter.
    connect(imgBut_File_1, &TPictureImage::MouseDown, this, &TFormMain::imgBut_File_1MouseDown);
    connect(imgBut_Start_1, &TPictureImage::MouseDown, this, &TFormMain::imgBut_Start_1MouseDown);
    connect(imgBut_Exit_1, &TPictureImage::MouseDown, this, &TFormMain::imgBut_Exit_1MouseDown);

    connect(tmButInfo, &QTimer::timeout, this, &TFormMain::tmButInfoTimer);
    connect(TimerWaitRecive, &QTimer::timeout, this, &TFormMain::TimerWaitReciveTimer);

    connect(cbSelectPort, &QComboBox::currentIndexChanged, this, &TFormMain::cbSelectPortChange);
    // Every edit of the speed box's text is a change, choosing an item included.
    connect(cbSelectBaud, &QComboBox::editTextChanged, this, &TFormMain::cbSelectBaudChange);

    connect(bbCallFormIO, &QPushButton::clicked, this, &TFormMain::bbCallFormIOClick);

    imgGirlColor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgGirlColor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmSelectPort->popup(imgGirlColor->mapToGlobal(pos)); });
    const QAction *portActions[] = {ppm_SelectCOM1, ppm_SelectCOM2, ppm_SelectCOM3, ppmSelectCOM4};
    for (int port = 0; port < 4; ++port)
        connect(portActions[port], &QAction::triggered, this, [this, port] { SelectPortFromMenu(port); });
}

// --- creation, show, close ---

void TFormMain::FormCreate()
{
    setFixedSize(ClientSize);
    FExitRequested = false;
    cbSelectBaud->setCurrentIndex(DefaultBaudIndex);
    FSelectedBaud = DefaultBaudIndex;
    cbSelectPort->setCurrentIndex(DefaultPortIndex);
    ShowBanner(FBannerColor.copy());
    labProgressPercent->hide();
    FFileEnabled = true;
    FStartEnabled = false;
    FExitEnabled = true;
    FIdle = true;
    FCanClose = true;
}

void TFormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    if (FTerminal) {
        FTerminal->SetHandleReDirect(this);
        connect(FTerminal, &TFormIO::PortChangeWanted, this, &TFormMain::cbSelectPortChange,
                Qt::UniqueConnection);
    }
    cbSelectPortChange();
}

void TFormMain::FormCloseQuery(bool &CanClose)
{
    CanClose = FCanClose;
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();  // refused silently
        return;
    }
    event->accept();
    emit Closed();
}

// --- picture buttons ---

void TFormMain::AllImgButtonsPassive()
{
    FStartHighlighted = false;
    FFileHighlighted = false;
    FExitHighlighted = false;
    const std::array<std::array<TPictureImage *, 3>, 4> stacks{{
        {imgBut_Info_1, imgBut_Info_2, imgBut_Info_3},
        {imgBut_File_1, imgBut_File_2, imgBut_File_3},
        {imgBut_Start_1, imgBut_Start_2, imgBut_Start_3},
        {imgBut_Exit_1, imgBut_Exit_2, imgBut_Exit_3},
    }};
    for (const auto &[highlight, pressed, zone] : stacks) {
        highlight->hide();
        pressed->hide();
        zone->show();
    }
}

void TFormMain::HoverButton(bool &highlighted, bool enabled, TPictureImage *highlight, TPictureImage *zone)
{
    if (highlighted || !enabled || !FIdle)
        return;
    AllImgButtonsPassive();
    highlight->show();
    zone->hide();  // lets the highlighted picture beneath receive the press
    highlighted = true;
}

void TFormMain::imgBut_File_3MouseMove()
{
    HoverButton(FFileHighlighted, FFileEnabled, imgBut_File_1, imgBut_File_3);
}

void TFormMain::imgBut_Start_3MouseMove()
{
    HoverButton(FStartHighlighted, FStartEnabled, imgBut_Start_1, imgBut_Start_3);
}

void TFormMain::imgBut_Exit_3MouseMove()
{
    HoverButton(FExitHighlighted, FExitEnabled, imgBut_Exit_1, imgBut_Exit_3);
}

void TFormMain::imgBackgroundMouseMove()
{
    AllImgButtonsPassive();
}

void TFormMain::PressButton(TPictureImage *pressed)
{
    AllImgButtonsPassive();
    pressed->show();
    tmButInfo->start();
}

// The action runs inside the press handler; the button timer ticks meanwhile.
void TFormMain::imgBut_File_1MouseDown()
{
    PressButton(imgBut_File_2);
    FileAction();
}

void TFormMain::imgBut_Start_1MouseDown()
{
    PressButton(imgBut_Start_2);
    StartAction();
}

void TFormMain::imgBut_Exit_1MouseDown()
{
    PressButton(imgBut_Exit_2);
    ExitAction();
}

void TFormMain::tmButInfoTimer()
{
    tmButInfo->stop();
    AllImgButtonsPassive();
    if (FExitRequested)
        close();
}

// --- banner progress ---

void TFormMain::ShowBanner(const QImage &picture)
{
    FBanner = picture;
    if (FBanner.isNull())
        imgBanner->clear();
    else
        imgBanner->setPixmap(QPixmap::fromImage(FBanner));
}

void TFormMain::ShowProgressPercent()
{
    labProgressPercent->setText(QStringLiteral("%1%").arg(FProgress));
    // Sized to its caption like an auto-sized label; right-aligned, so it
    // grows to the left and its right edge stays beside the banner.
    const int designedRight = PercentPlace.x() + PercentPlace.width();
    const int width =
        std::max(PercentPlace.width(),
                 labProgressPercent->fontMetrics().horizontalAdvance(labProgressPercent->text()) + 2);
    labProgressPercent->setGeometry(designedRight - width, PercentPlace.y(), width, PercentPlace.height());
}

void TFormMain::MyProgressBarClear()
{
    // A copy: the grey source stays grey for the next update.
    ShowBanner(FBannerBW.copy());
    FProgress = 0;
    ShowProgressPercent();
    labProgressPercent->show();
}

void TFormMain::MyProgressBarStep()
{
    if (FProgress >= ProgressSteps)
        return;
    if (!FBanner.isNull()) {
        const int left = ProgressStripWidth * FProgress;
        QPainter painter(&FBanner);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(left, 0), FBannerColor, QRect(left, 0, ProgressStripWidth, BannerHeight));
        painter.end();
        imgBanner->setPixmap(QPixmap::fromImage(FBanner));
    }
    ++FProgress;
    ShowProgressPercent();
}

// --- the actions ---

void TFormMain::FileAction()
{
    FStartEnabled = false;
    SetLogColour(LogLime);
    // The dialog lives for this choice only. A shown file dialog watches its
    // folder. And when Enter accepts a name while the name box's completion
    // list is open, that list is left as the active popup: kept hidden in a
    // dialog that lives on, it would take every mouse event of the main
    // window (no hover, no press) until the next click. Its end ends that.
    bool accepted = false;
    QStringList chosen;
    {
        QFileDialog dialog(this, QStringLiteral("Выберите файл Обновление KORVANA!"), FLastDirectory);
        dialog.setObjectName(QStringLiteral("odGetFileName"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::HideNameFilterDetails);  // shows "Korvana!" alone
        dialog.setNameFilter(QStringLiteral("Korvana! (*.kvn)"));
        odGetFileName = &dialog;
        accepted = dialog.exec() == QDialog::Accepted;
        odGetFileName = nullptr;
        FLastDirectory = dialog.directory().absolutePath();
        chosen = dialog.selectedFiles();
    }
    if (!accepted || chosen.isEmpty())
        return;
    eFileName_News->setText(chosen.first());
    if (!ProcLoadFileToBuffer(eFileName_News->text()))
        return;
    ProcCalcCheckSummInBuffer(PackageChecksumCount);
    if (ProcVerifyCheckSum()) {
        AppendLog(LogOk);
        ProcDecodeBuffer();
        ProcEchoInfoBanner();
        FStartEnabled = true;
    } else {
        AppendLog(LogBadFile);
    }
}

void TFormMain::StartAction()
{
    // A port lost to a hang-up is opened again first, as a port change does.
    if (FTerminal && FTerminal->Comm && FTerminal->Comm->HungUp())
        cbSelectPortChange();
    SetLogColour(LogLime);
    ProcStartProcess();
}

void TFormMain::ExitAction()
{
    FExitRequested = true;  // the next tick of the button timer closes the window
}

// --- port and speed ---

void TFormMain::cbSelectPortChange()
{
    if (!FTerminal || !FTerminal->Comm)
        return;
    TnrComm *comm = FTerminal->Comm;
    comm->SetActive(false);
    comm->SetBaudRate(static_cast<TBaudRate>(FSelectedBaud));
    comm->SetComPort(static_cast<TComPort>(std::clamp(cbSelectPort->currentIndex(), 0, 3)));
    comm->SetActive(true);
    if (!comm->Active())
        ReportPortFailure(*comm);
    FTerminal->lStatus->setText(comm->Active() ? QStringLiteral("True") : QStringLiteral("False"));
    // RTS went up with the open itself (OpenDeviceLine); a failed open has no line to raise it on.
    lPort->setText(cbSelectPort->currentText());
    lBaud->setText(cbSelectBaud->currentText());
}

void TFormMain::cbSelectBaudChange()
{
    // Typed text that names no table speed keeps the speed in use.
    const int index = cbSelectBaud->findText(cbSelectBaud->currentText(), Qt::MatchExactly);
    if (index >= 0)
        FSelectedBaud = index;
    cbSelectPortChange();
    lBaud->setText(cbSelectBaud->currentText());
    lPort->setText(cbSelectPort->currentText());
}

void TFormMain::SelectPortFromMenu(int port)
{
    {
        const QSignalBlocker blocker(cbSelectPort);
        cbSelectPort->setCurrentIndex(port);
    }
    cbSelectPortChange();
}

// --- package ---

bool TFormMain::ProcLoadFileToBuffer(const QString &FileName)
{
    return LoadFileToBuffer(FPackage, FSums, LocalPath(FileName), FLoadedCount);
}

void TFormMain::ProcCalcCheckSummInBuffer(std::int32_t Count)
{
    CalcCheckSummInBuffer(FPackage, FSums, Count);
}

bool TFormMain::ProcVerifyCheckSum()
{
    return VerifyCheckSum(FPackage, FSums, FLoadedCount);
}

void TFormMain::ProcDecodeBuffer()
{
    DecodeBuffer(FPackage, FSums);
}

// Notes and banner go straight from the buffer to their controls; nothing is
// written to the working directory.
void TFormMain::ProcEchoInfoBanner()
{
    ReplaceLog(SplitNoteLines(ExtractNotes(FPackage)));
    SetLogColour(LogYellow);

    const std::string banner = ExtractBanner(FPackage);
    if (banner.empty()) {
        ShowBanner(QImage());  // an empty picture draws nothing
        return;
    }
    // The package core's check and form of the picture, the same as kvn's.
    const std::optional<std::string> bitmap = BmpToShow(banner, BannerWidth, BannerHeight);
    if (!bitmap)
        return;  // not a valid bitmap: the banner keeps its picture
    const QImage picture = QImage::fromData(
        QByteArray::fromRawData(bitmap->data(), static_cast<qsizetype>(bitmap->size())), "BMP");
    if (picture.isNull())
        return;  // not a bitmap: the banner keeps its picture
    const QRect shown = picture.rect().intersected(QRect(0, 0, BannerWidth, BannerHeight));
    ShowBanner(picture.copy(shown).convertToFormat(QImage::Format_RGB32));
}

bool TFormMain::ProcSaveFileInBuffer(const QString &FileName, std::int32_t Offset, std::int32_t Count)
{
    return SaveBufferRange(FPackage, LocalPath(FileName), Offset, Count);
}

// --- device procedures ---

void TFormMain::ProcStartProcess()
{
    FCanClose = false;
    FIdle = false;

    // Every run starts afresh: the work buffer is 0xFF beyond the image.
    std::fill(FWorkBuffer.begin(), FWorkBuffer.end(), std::uint8_t{0xFF});
    FBlockCount = 0;
    const auto image = ImageToSend(FPackage);
    std::copy(image.begin(), image.end(), FWorkBuffer.begin());
    FBytesToSend = static_cast<std::int32_t>(FirmwareBytesToSend);

    // The sequence logs its own errors and lets nothing escape.
    TDeviceLine &line = FUpdateLine ? *FUpdateLine : *this;
    FExchange->BeginRun();
    RunFirmwareUpdate(line, std::span<const std::uint8_t>(FWorkBuffer.data(), FirmwareBytesToSend),
                      ParameterBytes(FSums));
    FExchange->EndRun();

    FIdle = true;
    FCanClose = true;
}

void TFormMain::ProcGetInfoDevice()
{
    GetInfoDevice(*this);
}

// --- command exchange ---

void TFormMain::SendCommand(const std::string &Command, QLineEdit *AnswerEdit, int ShownCount,
                            std::string &Answer)
{
    TLineEditField answerField(AnswerEdit);
    Answer = FExchange->SendCommand(Command, answerField, ShownCount);
}

void TFormMain::WMAnswer(const TAnswerNotification &Notification)
{
    FExchange->AnswerNotified(Notification.Command, Notification.HexText, Notification.CharText);
}

void TFormMain::customEvent(QEvent *event)
{
    if (event->type() == WM_USER_ANSWER)
        WMAnswer(*static_cast<TAnswerNotification *>(event));
    else if (event->type() == WM_USER_LINE_LOST)
        WMLineLost();
    else
        QWidget::customEvent(event);
}

// Nothing reopens the port before the next Start or SEND.
void TFormMain::WMLineLost()
{
    FExchange->LineLost();
}

void TFormMain::TimerWaitReciveTimer()
{
    FExchange->TimerTick();
}

void TFormMain::SetAnswerTimeoutForTesting(int ms)
{
    FExchange->SetAnswerTimeoutMs(ms);
    TimerWaitRecive->setInterval(ms);
}

void TFormMain::bbCallFormIOClick()
{
    if (FTerminal)
        FTerminal->exec();
}

// --- status log ---

void TFormMain::AppendLog(const std::string &line)
{
    StatusLogAppend(memoNewInfo, line);
}

void TFormMain::ClearLog()
{
    StatusLogClear(memoNewInfo);
}

void TFormMain::ReplaceLog(const std::vector<std::string> &lines)
{
    StatusLogReplace(memoNewInfo, lines);
}

void TFormMain::SetLogColour(const QColor &colour)
{
    StatusLogSetColour(memoNewInfo, colour);
}

// --- TDeviceLine ---

std::string TFormMain::Exchange(const std::string &command)
{
    std::string answer;
    SendCommand(command, e_Answer, 1, answer);
    return answer;
}

void TFormMain::ProgressClear()
{
    MyProgressBarClear();
}

void TFormMain::ProgressStep()
{
    MyProgressBarStep();
}

void TFormMain::SetLineSpeed(std::uint32_t bitsPerSecond)
{
    if (!FTerminal || !FTerminal->Comm)
        return;
    const auto entry = std::find(BaudRateTable.begin(), BaudRateTable.end(), bitsPerSecond);
    if (entry != BaudRateTable.end())
        FTerminal->Comm->SetBaudRate(static_cast<TBaudRate>(entry - BaudRateTable.begin()));
}
