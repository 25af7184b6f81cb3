#pragma once
// The serial port component: one COM port, its line settings, writes, and a
// receive thread that hands every chunk of received bytes to a handler on the
// GUI thread while it waits.

#include <QObject>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

enum TComPort : std::uint8_t { cpCOM1, cpCOM2, cpCOM3, cpCOM4 };

enum TBaudRate : std::uint8_t {
    cbr110, cbr300, cbr600, cbr1200, cbr2400, cbr4800, cbr9600, cbr14400,
    cbr19200, cbr38400, cbr56000, cbr57600, cbr115200, cbr128000, cbr256000,
    CBR_28800, CBR_10400, CBR_11520
};

// Indexed by TBaudRate; the last three stand out of numeric order, and the
// 18th is 11520, not 115200.
inline constexpr std::array<std::uint32_t, 18> BaudRateTable = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000,
    57600, 115200, 128000, 256000, 28800, 10400, 11520};

// Receive handler: Buffer holds Recived bytes, valid until the handler returns.
using TOnRecived = std::function<void(const std::uint8_t *Buffer, std::uint32_t Recived)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;

class TCommThread;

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
    void SetBaudRate(TBaudRate value);

    TComPort ComPort() const;
    void SetComPort(TComPort value);

    TOnRecived OnRecived() const;
    void SetOnRecived(TOnRecived handler);

    TNotifyEvent OnActive() const;
    void SetOnActive(TNotifyEvent handler);

    // The open descriptor; 0 when closed, -1 after a failed open.
    int Handle() const;

    // Hands all Count bytes to the kernel before returning; nothing on a closed port.
    void Write(const void *Buffer, std::int32_t Count);

    // Our own line-settings dialog in place of the system's.
    void ShowConfigDialog();

    std::uint32_t TotalRecived() const;
    std::uint32_t TotalSended = 0;  // bytes written since the last open

private:
    int FHandle = 0;
    TNotifyEvent FOnActive;
    TBaudRate FBaudRate = cbr110;
    TComPort FComPort = cpCOM1;
    TCommThread *FThread = nullptr;
    bool FActive = false;
};
