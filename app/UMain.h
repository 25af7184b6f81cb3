#pragma once
// The main window: the skin with its picture buttons, the banner that doubles
// as the progress display, the status log, and outside the visible area the
// working controls of the device procedures (answer edits, device address,
// port and speed boxes) and two service buttons.

#include "dialogue/CommandExchange.h"
#include "dialogue/DeviceLine.h"
#include "dialogue/LateAnswerRule.h"
#include "package/PackageInspect.h"
#include "package/PackageLayout.h"
#include "package/SignatureCheck.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TFormIO;
class TAnswerNotification;
class TPictureImage;
class TWindowExchangeHost;

// Size of the transmit work buffer (1 MiB + 1).
inline constexpr std::size_t WorkBufferSize = 0x100001;

class TFormMain : public QWidget, public TDeviceLine {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    // The terminal window that owns the port and sends; start-up hands it
    // over before the first show.
    void SetTerminal(TFormIO *terminal);

    // --- state, read by the tests and tools ---
    bool WaitingAnswer() const { return FExchange->WaitingAnswer(); }
    bool ExitRequested() const { return FExitRequested; }
    bool FileHighlighted() const { return FFileHighlighted; }
    bool StartHighlighted() const { return FStartHighlighted; }
    bool ExitHighlighted() const { return FExitHighlighted; }
    std::int32_t Progress() const { return FProgress; }
    bool Idle() const { return FIdle; }
    bool CanClose() const { return FCanClose; }
    bool FileEnabled() const { return FFileEnabled; }
    bool StartEnabled() const { return FStartEnabled; }
    bool ExitEnabled() const { return FExitEnabled; }
    const TPackageSums &Sums() const { return FSums; }
    // Tests and tools put the window into a state without the steps that lead there.
    void SetStartEnabledForTesting(bool value) { FStartEnabled = value; }
    void SetIdleForTesting(bool value) { FIdle = value; }
    void SetCanCloseForTesting(bool value) { FCanClose = value; }

    // --- picture buttons and banner progress ---
    void AllImgButtonsPassive();
    void imgBut_File_3MouseMove();
    void imgBut_Start_3MouseMove();
    void imgBut_Exit_3MouseMove();
    void imgBackgroundMouseMove();
    void imgBut_File_1MouseDown();
    void imgBut_Start_1MouseDown();
    void imgBut_Exit_1MouseDown();
    void tmButInfoTimer();
    void MyProgressBarClear();
    void MyProgressBarStep();
    // The picture the banner shows now (a null image draws nothing).
    const QImage &BannerPicture() const { return FBanner; }

    // --- the three actions of the picture buttons ---
    void FileAction();
    // The File action once a file is chosen (also a file named at start):
    // the path into eFileName_News, load, verify, and the notes and banner.
    void ProcOpenPackageFile(const QString &FileName);
    // A package named on the command line: opened as File opens a chosen
    // one, right after the show event's two steps.
    void OpenAtShow(const QString &FileName) { FOpenAtShow = FileName; }
    void StartAction();
    void ExitAction();

    // --- port and speed ---
    void cbSelectPortChange();
    void cbSelectBaudChange();

    // --- package ---
    // The File action's chain once a file is chosen: the four steps below,
    // with the signature check first while trusted keys require one (the
    // refusal's reason is then in SignatureCheck()).
    TPackageCheck ProcLoadPackage(const QString &FileName);
    const TSignatureCheck &SignatureCheck() const { return FSignatureCheck; }
    // The file of the last load: its path, size and SHA-256 from the one read
    // of it that was checked and, once verified, sent.
    const TPackageIdentity &PackageIdentity() const { return FPackageIdentity; }
    // The folders of trusted keys, read at every load; the default ones
    // unless a test sets others.
    void SetTrustFoldersForTesting(std::vector<std::string> folders) { FTrustFolders = std::move(folders); }
    bool ProcLoadFileToBuffer(const QString &FileName);
    void ProcCalcCheckSummInBuffer(std::int32_t Count);
    bool ProcVerifyCheckSum();
    void ProcDecodeBuffer();
    void ProcEchoInfoBanner();
    bool ProcSaveFileInBuffer(const QString &FileName, std::int32_t Offset, std::int32_t Count);

    // --- device procedures ---
    void ProcStartProcess();
    void ProcGetInfoDevice();

    // --- command exchange (the exchange core bound to this window's edits) ---
    void SendCommand(const std::string &Command, QLineEdit *AnswerEdit, int ShownCount, std::string &Answer);
    // Command is the command byte of the announced packet.
    void WMAnswer(const TAnswerNotification &Notification);
    // The line hung up: the request under way gets no answer.
    void WMLineLost();
    void TimerWaitReciveTimer();
    // Which answers end a wait during an update, and how many came late.
    const TLateAnswerRule &LateAnswers() const { return FExchange->LateAnswers(); }
    // Tests shorten the answer timeout; the program always waits 2500 ms.
    void SetAnswerTimeoutForTesting(int ms);
    // The update sequence talks through this line instead of the window
    // itself; it must forward to the window (the benchmark times each
    // exchange so). nullptr restores the window.
    void SetUpdateLineForTesting(TDeviceLine *line) { FUpdateLine = line; }

    // --- service buttons ---
    void bbCallFormIOClick();

    // --- status log (lines are Windows-1251 bytes); append and clear are
    // also the device procedures' ---
    void AppendLog(const std::string &line) override;
    void ClearLog() override;
    void ReplaceLog(const std::vector<std::string> &lines);
    void SetLogColour(const QColor &colour);

    // --- the rest of TDeviceLine, for the device procedures ---
    std::string Exchange(const std::string &command) override;
    void ProgressClear() override;
    void ProgressStep() override;
    void SetLineSpeed(std::uint32_t bitsPerSecond) override;
    bool PortClosedByHangUp() const override;
    std::string PortNotOpenLine() const override;

    // --- controls of the visible part; object names match ---
    TPictureImage *imgBackground = nullptr;
    QLabel *imgBanner = nullptr;
    TPictureImage *imgBut_File_2 = nullptr;
    TPictureImage *imgBut_File_1 = nullptr;
    TPictureImage *imgBut_File_3 = nullptr;
    TPictureImage *imgBut_Start_2 = nullptr;
    TPictureImage *imgBut_Start_1 = nullptr;
    TPictureImage *imgBut_Start_3 = nullptr;
    TPictureImage *imgBut_Exit_2 = nullptr;
    TPictureImage *imgBut_Exit_1 = nullptr;
    TPictureImage *imgBut_Exit_3 = nullptr;
    TPictureImage *imgBut_Info_2 = nullptr;
    TPictureImage *imgBut_Info_1 = nullptr;
    TPictureImage *imgBut_Info_3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *imgGirlColor = nullptr;
    QLabel *labProgressPercent = nullptr;
    QPlainTextEdit *memoNewInfo = nullptr;

    // --- controls of the service area ---
    QLabel *imgBannerBW = nullptr;
    QLabel *imgGirlBW = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLineEdit *eReciveDatstr = nullptr;
    QLineEdit *eReciveASCII = nullptr;
    QPushButton *bbStop = nullptr;
    QPushButton *bbCallFormIO = nullptr;
    QFrame *pRS232Config = nullptr;
    QLabel *imgBackInfo = nullptr;
    QComboBox *cbIdDevice_Tavrin = nullptr;
    QLabel *lBaud = nullptr;
    QLabel *lPort = nullptr;
    QComboBox *cbSelectBaud = nullptr;
    QLineEdit *eFileName_News = nullptr;
    QLineEdit *e_Answer = nullptr;
    QComboBox *cbSelectPort = nullptr;
    QLabel *imgBannerColor = nullptr;

    // --- non-visual components ---
    QTimer *tmButInfo = nullptr;
    QTimer *TimerWaitRecive = nullptr;
    // Non-native, so it can be driven without a desktop; exists only while
    // the File action shows it.
    QFileDialog *odGetFileName = nullptr;
    QMenu *pmSelectPort = nullptr;
    QAction *ppm_SelectCOM1 = nullptr;
    QAction *ppm_SelectCOM2 = nullptr;
    QAction *ppm_SelectCOM3 = nullptr;
    QAction *ppmSelectCOM4 = nullptr;

signals:
    // The window has been allowed to close; start-up ends the program on it.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void CreateControls();
    void CreateComponents();
    void ConnectHandlers();
    void SetTabOrder();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool &CanClose);

    void HoverButton(bool &highlighted, bool enabled, TPictureImage *highlight, TPictureImage *zone);
    void PressButton(TPictureImage *pressed);
    void ConnectButtonKeys();
    void SelectPortFromMenu(int port);
    // The port menu's mark and tips, as the port stands now.
    void ShowPortState();
    void ShowBanner(const QImage &picture);
    void ShowProgressPercent();

    // --- state (in declaration order of the form; FWaitingAnswer is the
    // exchange's) ---
    bool FExitRequested = false;
    std::int32_t FBytesToSend = 0;
    std::array<std::uint8_t, WorkBufferSize> FWorkBuffer{};
    bool FFileHighlighted = false;
    bool FStartHighlighted = false;
    bool FExitHighlighted = false;
    TPackageBuffer FPackage{};
    std::int32_t FProgress = 0;
    bool FIdle = false;
    bool FCanClose = false;
    std::int32_t FBlockCount = 0;
    bool FFileEnabled = false;
    bool FStartEnabled = false;
    bool FExitEnabled = false;
    TPackageSums FSums{};
    std::size_t FLoadedCount = 0;  // bytes the last load read; a short load never verifies
    std::vector<std::string> FTrustFolders = DefaultTrustFolders();
    TSignatureCheck FSignatureCheck;  // of the last load that required a signature
    TPackageIdentity FPackageIdentity;

    QImage FBanner;         // what imgBanner shows; progress steps paint into it
    QImage FBannerColor;    // source of the progress steps
    QImage FBannerBW;       // start picture of the progress display
    int FSelectedBaud = 6;  // last speed box entry that named a table speed
    bool FShown = false;
    QString FLastDirectory;              // where the next File action's dialog opens
    QString FOpenAtShow;                 // the package named at start; empty: none
    TDeviceLine *FUpdateLine = nullptr;  // nullptr: the window itself
    QPointer<TFormIO> FTerminal;
    std::unique_ptr<TWindowExchangeHost> FExchangeHost;
    std::unique_ptr<TCommandExchange> FExchange;
};

extern TFormMain *FormMain;
