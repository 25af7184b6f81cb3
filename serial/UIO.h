#pragma once
// The terminal window: owns the serial component, sends command lines as
// packets, feeds received chunks to the packet receiver, and notifies the
// main window of answers once the chunk's handler has returned.

#include "dialogue/PacketLine.h"
#include "protocol/WireFormat.h"
#include "serial/DeviceMonitor.h"
#include "serial/Ucomm.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class TDeviceWatch;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QFrame;
class QButtonGroup;
class QPixmap;

// The answer notification (the Windows WM_USER message). It reaches the
// receiver after ComRecived has returned, as a posted message would, but in
// the same pass of the event loop: the hand-over delivers it right after the
// handler (DeliverAnswers), before the next chunk.
inline const QEvent::Type WM_USER_ANSWER = static_cast<QEvent::Type>(QEvent::User);

// It names the command byte of the packet it announces, as the receiver
// decoded it, and carries that packet's renderings, so the receiver can tell
// whose answer it is even after a later packet or send has replaced LastPacket.
class TAnswerNotification : public QEvent {
public:
    explicit TAnswerNotification(TAnswerNotice notice) : QEvent(WM_USER_ANSWER), Notice(std::move(notice)) {}
    const TAnswerNotice Notice;
};

// Posted when the line hung up and the port closed: the request under way
// gets no answer.
inline const QEvent::Type WM_USER_LINE_LOST = static_cast<QEvent::Type>(QEvent::User + 1);

class TFormIO : public QDialog {
    Q_OBJECT
public:
    explicit TFormIO(QWidget *parent = nullptr);
    ~TFormIO() override;

    TnrComm *Comm = nullptr;  // the program's one serial component
    // Shows the dump window over Buffer, modally (DUMP); start-up wires it in.
    std::function<void(const std::uint8_t *Buffer)> ShowDumpWindow;

    // The icons left of e_Send and e_Receive, scaled to 30 x 30; start-up
    // hands them over from the program's pictures.
    void SetIcons(const QPixmap &send, const QPixmap &receive);

    void SetHandleReDirect(QObject *receiver);

    // The window opens centred over this one's frame (the main window; set
    // at start-up), at the same place every time.
    QWidget *PlaceOver = nullptr;
    void setVisible(bool visible) override;

    void bbSendClick();
    // The command exchange's send: the line goes into e_Send and out as
    // bbSendClick sends it, its bytes as they are (no pass through Unicode).
    void SendLine(const std::string &commandLine);
    // While held (the exchange runs) and this window is hidden, the
    // renderings and counters nobody sees (e_Send, e_Receive, lTotalRecived,
    // lTotalSended, lrepeat) keep their texts here and each control gets only
    // its last one, when the hold ends or the window is shown. e_Receive_HEX
    // is held so too while no capture file is open; while one is, every
    // change of it reaches the capture as it happens.
    void HoldRenderings(bool hold);
    // Keeps the chunk's answer notifications for DeliverAnswers; nothing
    // reaches the receiver while it runs.
    void ComRecived(const std::uint8_t *Buffer, std::uint32_t Recived);
    // Sends the notifications of the chunks handled so far to the receiver,
    // in order; the hand-over calls it right after ComRecived.
    void DeliverAnswers();
    // The component closed the port after a hang-up.
    void ComHangUp();
    void e_Receive_HEXChange();
    void bbOpenSwapFileClick();
    // The CONFIG dialog: the device behind each COM name and the line
    // settings. OK with another device for the port in use, or while it is
    // not open, runs the port change; Cancel changes nothing.
    void bbCFGClick();

    // Where the devices are found and opened (a test's tree; it must outlive
    // the window), and what tells of them coming and going (udev's by
    // default, opened at the first CONFIG).
    void SetDeviceTree(const TDeviceTree *tree);
    void SetDeviceMonitor(std::unique_ptr<TDeviceMonitor> monitor);
    // Why the port in use did not open at its last try, in the window's
    // words (Windows-1251 bytes); empty when open.
    std::string PortFailureText() const;
    void bbDumpClick();

    // Controls, named as in the form; object names match.
    QFrame *PanelFace = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLineEdit *e_Send = nullptr;
    QLineEdit *e_Receive = nullptr;
    QLineEdit *e_Receive_HEX = nullptr;
    QPushButton *bbSend = nullptr;
    QPushButton *bbCFG = nullptr;
    QPushButton *bbDump = nullptr;
    QPushButton *bbOpenSwapFile = nullptr;
    QCheckBox *cbUseCommutator = nullptr;
    QRadioButton *rb_Dump_Packet = nullptr;
    QRadioButton *rb_Dump_Easy = nullptr;
    QLabel *l1 = nullptr;
    QLabel *lTotalRecived = nullptr;
    QLabel *l2 = nullptr;
    QLabel *lTotalSended = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lStatus = nullptr;
    QLabel *lrepeat = nullptr;
    QLineEdit *etest = nullptr;
    QLineEdit *eReciveDatstr = nullptr;
    QLineEdit *eReciveASCII = nullptr;
    QLineEdit *E_Dump16 = nullptr;

    // Where the capture file goes: SWAPRX.TXT in the user's home directory.
    static QString SwapFilePath();
    // The capture file is open and receiving lines.
    bool SwapFileOpen() const { return FSwapFileOpen; }

    // Every way the dialog closes (close button, Escape, accept/reject) ends
    // the capture.
    void done(int result) override;

    // The text e_Receive keeps: the last 64 KiB of hex digits.
    static constexpr int ReceiveTailChars = 65536;

signals:
    // SEND was pressed while the port is down after a hang-up: the owner of
    // the port choice opens it again first (the main window's port change).
    void PortChangeWanted();

protected:
    void closeEvent(QCloseEvent *event) override;  // FormClose
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateControls();
    void PlaceOverMain();
    void FormCreate();
    // The CONFIG dialog over the line settings and the device behind each
    // COM name; false when it was cancelled.
    bool EditLineConfig(const std::string &portName, TLineSettings &settings);
    void FormClose();
    void WriteSwapFile(const std::string &line);
    void bbSendPressed();
    void AppendReceived(const std::string &hexDigits);
    void ShowReceived(const std::uint8_t *Buffer, std::uint32_t Recived);
    // The send of bbSendClick, from the line's bytes.
    void SendCommandLine(const std::string &commandLine);
    bool Holding() const { return FHoldRenderings && !isVisible(); }
    bool HoldingPacketHex() const { return Holding() && !FSwapFileOpen; }
    // e_Receive_HEX := hex (held, or set when the text differs, which raises
    // its change); the held text reaches it now.
    void ShowPacketHex(const QString &hex);
    void SetPacketHex(const QString &hex);
    void ShowHeldPacketHex();
    // Hidden, the edits keep their texts without laying them out.
    void LayOutEdits(bool shown);
    void ClearReceived();
    void ShowCounters(std::uint32_t totalRecived, std::uint32_t totalSended);
    void ShowQueued(std::uint16_t queued);
    // Every held text reaches its control.
    void ShowHeld();

    // The program's line: SendPacket, RxPacket and LastPacket.
    TPacketLine FLine;
    TDeviceWatch *FDeviceWatch = nullptr;
    bool FDeviceWatchTried = false;
    bool FPortChangeAfterConfig = false;
    QButtonGroup *FDumpModeGroup = nullptr;
    // Tracks its object, so a receiver that goes away gets no notification.
    QPointer<QObject> FHandleReDirect;
    QFile FSwapFile;
    bool FSwapFileOpen = false;
    std::string FDumpLine;
    std::int32_t FDumpCount = 0;

    bool FHoldRenderings = false;
    // What the held controls are to show; empty when the control shows it.
    std::optional<std::string> FHeldSendLine;  // Windows-1251
    std::optional<QString> FHeldReceived;
    std::optional<std::uint32_t> FHeldTotalRecived;
    std::optional<std::uint32_t> FHeldTotalSended;
    std::optional<std::uint16_t> FHeldQueued;
    std::optional<QString> FHeldPacketHex;
    // Notifications of handled chunks, not yet delivered.
    std::vector<std::unique_ptr<TAnswerNotification>> FAnswers;
};

extern TFormIO *FormIO;
