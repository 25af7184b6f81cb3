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
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <utility>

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
    if (!FOpenAtShow.isEmpty()) {
        // After the show has been handled, as if the operator had chosen it at once.
        QTimer::singleShot(0, this, [this, path = std::exchange(FOpenAtShow, QString())] {
            const QFileInfo file(path);
            FLastDirectory = file.absolutePath();  // the next File opens beside it
            ProcOpenPackageFile(file.absoluteFilePath());
        });
    }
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
    ProcOpenPackageFile(*chosen);
}

void TFormMain::ProcOpenPackageFile(const QString &FileName)
{
    FStartEnabled = false;
    SetLogColour(LogLime);
    eFileName_News->setText(FileName);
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
    TPackageFileRead read;
    const TPackageCheck check = LoadAndVerifyPackage(FPackage, FSums, path, read,
                                                     SignatureRequirement(path, trusted, FSignatureCheck));
    FLoadedCount = read.Loaded;
    FPackageIdentity = read.Identity;
    return check;
}

bool TFormMain::ProcLoadFileToBuffer(const QString &FileName)
{
    TPackageFileRead read;
    const bool loaded = LoadFileToBuffer(FPackage, FSums, LocalPath(FileName), read);
    FLoadedCount = read.Loaded;
    FPackageIdentity = read.Identity;
    return loaded;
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

std::string TFormMain::PortNotOpenLine() const
{
    return FTerminal && FTerminal->Comm ? PortNotOpenLogLine(*FTerminal->Comm) : std::string();
}
