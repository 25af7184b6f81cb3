#include "app/UMain.h"

#include "app/BannerPicture.h"
#include "app/FormMainDesign.h"
#include "app/FormPlacing.h"
#include "app/PackageFileDialog.h"
#include "app/PictureImage.h"
#include "app/PortFailureReport.h"
#include "app/SkinPictures.h"
#include "app/StatusLog.h"
#include "app/WindowExchange.h"
#include "dialogue/DeviceInfo.h"
#include "dialogue/FirmwareUpdate.h"
#include "package/Package.h"
#include "serial/UIO.h"
#include "serial/Ucomm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

TFormMain *FormMain = nullptr;

namespace {

using namespace form_main;

// The visible part of the window; the rest of the designed area is the
// service area, clipped away.
constexpr QSize ClientSize(632, 446);
constexpr QPoint ScreenPosition(30, 166);

constexpr int ProgressSteps = 100;
constexpr int ProgressStripWidth = BannerWidth / ProgressSteps;

// Index 6 of the speed box ("9600") and 0 of the port box ("COM1").
constexpr int DefaultBaudIndex = cbr9600;
constexpr int DefaultPortIndex = cpCOM1;

// Windows-1251 bytes of the log texts.
constexpr const char *LogOk = "OK.";
constexpr const char *LogBadFile =
    "\xCD\xE5\xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB\xE9 \xF4\xE0\xE9\xEB !";  // "Некорректный файл !"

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
    SetPaletteColour(this, QPalette::Window, Silver);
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

    ConnectButtonKeys();

    connect(tmButInfo, &QTimer::timeout, this, &TFormMain::tmButInfoTimer);
    connect(TimerWaitRecive, &QTimer::timeout, this, &TFormMain::TimerWaitReciveTimer);

    connect(cbSelectPort, &QComboBox::currentIndexChanged, this, &TFormMain::cbSelectPortChange);
    // Every edit of the speed box's text is a change, choosing an item included.
    connect(cbSelectBaud, &QComboBox::editTextChanged, this, &TFormMain::cbSelectBaudChange);

    connect(bbCallFormIO, &QPushButton::clicked, this, &TFormMain::bbCallFormIOClick);

    imgGirlColor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgGirlColor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmSelectPort->popup(imgGirlColor->mapToGlobal(pos)); });
    // The tips say what each name opens now: an assignment or a re-plug may have changed it.
    connect(pmSelectPort, &QMenu::aboutToShow, this, &TFormMain::ShowPortState);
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

// A key runs what a press on its picture button runs, pressed look included,
// and only when a press could: the button is enabled and no procedure runs.
// Its name is in the button's hint.
void TFormMain::ConnectButtonKeys()
{
    struct TButtonKey {
        QKeySequence Keys;
        const char *Name;
        bool TFormMain::*Enabled;
        void (TFormMain::*Press)();
        QString Hint;
        TPictureImage *Zone, *Highlight;
    };
    const TButtonKey keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "scFile", &TFormMain::FFileEnabled,
         &TFormMain::imgBut_File_1MouseDown, QStringLiteral("Файл (Ctrl+O)"), imgBut_File_3, imgBut_File_1},
        {QKeySequence(Qt::Key_F5), "scStart", &TFormMain::FStartEnabled, &TFormMain::imgBut_Start_1MouseDown,
         QStringLiteral("Старт (F5)"), imgBut_Start_3, imgBut_Start_1},
        {QKeySequence(Qt::ALT | Qt::Key_X), "scExit", &TFormMain::FExitEnabled,
         &TFormMain::imgBut_Exit_1MouseDown, QStringLiteral("Выход (Alt+X)"), imgBut_Exit_3, imgBut_Exit_1},
    };
    for (const TButtonKey &key : keys) {
        auto *shortcut = new QShortcut(key.Keys, this);
        shortcut->setObjectName(QString::fromLatin1(key.Name));
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, enabled = key.Enabled, press = key.Press] {
            if (FIdle && this->*enabled)
                (this->*press)();
        });
        key.Zone->setToolTip(key.Hint);
        key.Highlight->setToolTip(key.Hint);
    }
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
    SetAutoSizedCaption(labProgressPercent, QStringLiteral("%1%").arg(FProgress), PercentPlace);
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
        PaintProgressStrip(FBanner, FBannerColor, FProgress, ProgressStripWidth, BannerHeight);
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
    const std::optional<QString> chosen = ChoosePackageFile(this, FLastDirectory, odGetFileName);
    if (!chosen)
        return;
    eFileName_News->setText(*chosen);
    switch (ProcLoadPackage(eFileName_News->text())) {
    case TPackageCheck::NotLoaded: break;
    case TPackageCheck::Refused:
        AppendLog(SignatureRefusalText(FSignatureCheck));  // why, then the design's failure line
        AppendLog(LogBadFile);
        break;
    case TPackageCheck::Mismatch: AppendLog(LogBadFile); break;
    case TPackageCheck::Verified:
        AppendLog(LogOk);
        ProcEchoInfoBanner();
        FStartEnabled = true;
        break;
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
    ShowPortState();
}

void TFormMain::ShowPortState()
{
    if (FTerminal)
        ShowPortMenuState(pmSelectPort, cbSelectPort->currentIndex(), FTerminal->PortFailureText());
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

// The chain of the steps below, as the package core runs it for kvn too.
TPackageCheck TFormMain::ProcLoadPackage(const QString &FileName)
{
    // Read at every load, so that a key added or removed counts from the next package on.
    const TTrustedKeys trusted = LoadTrustedKeys(FTrustFolders);
    const std::string path = LocalPath(FileName);
    FSignatureCheck = {};
    return LoadAndVerifyPackage(FPackage, FSums, path, FLoadedCount,
                                SignatureRequirement(path, trusted, FSignatureCheck));
}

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

    // Not a valid bitmap: the banner keeps its picture.
    if (const std::optional<QImage> picture =
            PackageBannerPicture(ExtractBanner(FPackage), BannerWidth, BannerHeight))
        ShowBanner(*picture);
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
    FExchange->AnswerNotified(Notification.Notice);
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

bool TFormMain::PortClosedByHangUp() const
{
    return FTerminal && FTerminal->Comm && FTerminal->Comm->HungUp();
}
