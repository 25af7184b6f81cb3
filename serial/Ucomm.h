#pragma once
// The serial port component: one COM port, its line settings, writes, and a
// receive thread that hands every chunk of received bytes to a handler on the
// GUI thread, in order, without waiting for it.

#include "serial/BaudRate.h"
#include "serial/DeviceTree.h"
#include "serial/SerialPort.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Receive handler: Buffer holds Recived bytes, valid until the handler returns.
using TOnRecived = std::function<void(const std::uint8_t *Buffer, std::uint32_t Recived)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;

class TCommThread;  // serial/CommThread.h

// Shows the port's line settings for editing: given the port's name and the
// settings as read, changes them and answers true when the operator accepts.
using TConfigEditor = std::function<bool(const std::string &PortName, TLineSettings &Settings)>;

class TnrComm : public QObject {
    Q_OBJECT
public:
    explicit TnrComm(QObject *owner = nullptr);
    ~TnrComm() override;

    bool Active() const;
    void SetActive(bool value);

    // Reads the port's present speed: the first of table entries 0..14 that
    // matches, else cbr56000 (so 28800, 10400 and 11520 read as 10).
    TBaudRate BaudRate() const;
    // Applies the speed to an open port and stores it for the next open.
    // Values beyond the table change nothing.
    void SetBaudRate(TBaudRate value);

    TComPort ComPort() const;
    // Stored for the next open; values beyond cpCOM4 change nothing.
    void SetComPort(TComPort value);

    TOnRecived OnRecived() const;
    void SetOnRecived(TOnRecived handler);

    TNotifyEvent OnActive() const;
    void SetOnActive(TNotifyEvent handler);

    // Called after the line hung up and the component closed the port.
    TNotifyEvent OnHangUp() const;
    void SetOnHangUp(TNotifyEvent handler);
    // The port was closed by a hang-up and no open has succeeded since: a
    // failed reopen of the same device leaves it so, and the next Start or
    // SEND tries again. Another COM name, or a name that now leads to
    // another device, is no longer the line that hung up.
    bool HungUp() const { return FHungUp; }

    // Ends the use of the port for good: the thread parked, the line's
    // settings as they were found at open, the exclusive hold and the lock
    // released, the port closed. For the program's end (a signal included).
    void Release();

    // The open descriptor; 0 when closed, -1 after a failed open.
    int Handle() const;

    // Hands all Count bytes to the kernel before returning; nothing on a closed port.
    void Write(const void *Buffer, std::int32_t Count);

    // Raises the RTS line of the open port; false when it cannot (a closed
    // port, or a line without modem lines such as a pseudo-terminal).
    bool RaiseRts();

    // Our own line-settings dialog in place of the system's: reads the
    // settings, lets the editor change them and applies them, also after
    // Cancel (then as they were read). The terminal window installs the
    // dialog; without an editor the settings go back unchanged.
    void ShowConfigDialog();
    void SetConfigEditor(TConfigEditor editor);

    // Where the devices are opened: the system's tree unless a test gives
    // its own (which must outlive the component).
    void SetDeviceTree(const TDeviceTree *tree);
    const TDeviceTree &DeviceTree() const { return *FTree; }
    // The device the last open tried: the path the COM name led to.
    const std::string &OpenedDevice() const { return FOpenedDevice; }
    // The driver's low-latency mode is on for the open port.
    bool LowLatency() const { return FActive && FLowLatency; }

    // The last failure of the component's platform calls (open, line
    // settings, write, RTS); a successful open starts afresh. Like
    // QSerialPort::error(), it is only read, never reported: callers of this
    // program look at Active.
    TPortFailure LastError() const;
    void ClearError();

    // Bytes received since the last open, as of the chunk last handed to the
    // handler: inside the handler, the total that came with its chunk, even
    // when the thread has read further meanwhile.
    std::uint32_t TotalRecived() const;
    std::uint32_t TotalSended = 0;  // bytes written since the last open

    // The receive thread, for tests that watch its hand-over.
    TCommThread &ReceiveThread() { return *FThread; }

    // The system name of the port: "COM1" to "COM4".
    static std::string PortName(TComPort port);

private:
    void Open();
    void Close();
    void LineHungUp();
    bool HandleValid() const { return FHandle > 0; }

    int FHandle = 0;
    TNotifyEvent FOnActive;
    TNotifyEvent FOnHangUp;
    bool FHungUp = false;
    std::string FHungUpDevice;  // the device whose line hung up
    TSavedLine FFoundAtOpen;    // the line's settings before this program's
    TLineSettings FConfig;      // line settings as last read or written
    TBaudRate FBaudRate = cbr110;
    TComPort FComPort = cpCOM1;
    std::unique_ptr<TCommThread> FThread;
    bool FActive = false;
    TConfigEditor FConfigEditor;
    TPortFailure FLastError;
    const TDeviceTree *FTree;
    std::string FOpenedDevice;
    bool FLowLatency = false;
};
