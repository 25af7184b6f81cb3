#pragma once
// The serial port component: one COM port, its line settings, writes, and a
// receive thread that hands every chunk of received bytes to a handler on the
// GUI thread while it waits.

#include "serial/SerialPort.h"

#include <QObject>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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

// The receive thread. While its component has the port open it waits for
// received bytes, reads what is queued (at most one buffer) and hands that
// chunk to OnRecived on the GUI thread, waiting until the handler is done.
// Park, Resume and Stop come from the GUI thread only.
class TCommThread : public QThread {
    Q_OBJECT
public:
    static constexpr std::size_t BufferSize = 16384;

    TCommThread();
    ~TCommThread() override;

    // Creates the wake-up and clears the stop request; false when the wake-up
    // cannot be had (the component then refuses to open).
    bool Prepare();
    bool Ready() const { return FWake >= 0; }

    // Lets the thread serve handle until the next Park.
    void Resume(int handle);
    // Returns once the thread no longer touches its handle; a hand-over that
    // has not been handled yet is dropped.
    void Park();
    // Ends the thread body and waits for it; never blocks on a hand-over.
    void Stop();

protected:
    void run() override;  // Execute
    void customEvent(QEvent *event) override;

private:
    friend class TnrComm;  // reads and resets the total, holds the handler

    // Waits while parked; false when the thread is to end. handle is the line
    // to serve, run the number of this Resume.
    bool WaitForRun(int &handle, std::uint64_t &run);
    // Serves one open line until a park or stop request, or until it hangs up.
    void ServeLine(int handle, std::uint64_t run);
    // Tells the GUI thread that the line of this run is gone.
    void ReportHangUp(std::uint64_t run);
    void DoHangUp(std::uint64_t run);
    bool RunRequested();
    // Blocks until a park or stop request (after a wait that cannot work).
    void WaitForRequest();
    // Posts the chunk of count bytes in FBuffer to the GUI thread and waits
    // until it is handled or dropped.
    void HandOver(std::uint32_t count);
    void DoRecived(std::uint64_t sequence);
    void Abandon();  // under FLock

    int FComHandle = 0;  // written only while parked
    std::atomic<std::uint32_t> FTotalRecived{0};  // added by the thread, reset while parked
    TOnRecived FOnRecived;  // read and written on the GUI thread only
    // Runs on the GUI thread when the served line hangs up (EIO or ENXIO on a
    // read, POLLHUP or POLLERR on the wait). By then the thread has stopped
    // watching the line and waits to be parked.
    std::function<void()> FOnHangUp;
    std::atomic<bool> FStop{false};
    int FWake = -1;

    std::mutex FLock;
    std::condition_variable FChanged;
    bool FRunRequested = false;  // Resume .. Park
    bool FParked = true;         // the thread sits in WaitForRun
    bool FFinished = false;      // the body has ended
    bool FInHandler = false;     // OnRecived runs and reads FBuffer
    std::uint64_t FRun = 0;      // counts the Resumes; a hang-up names its run
    std::uint64_t FLastSequence = 0;
    std::uint64_t FPending = 0;  // hand-over waiting for the GUI; 0 when none
    std::uint32_t FRecived = 0;  // bytes of the pending chunk

    std::array<std::uint8_t, BufferSize> FBuffer{};
};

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
    // The port was closed by a hang-up and not opened since.
    bool HungUp() const { return FHungUp; }

    // Ends the use of the port for good: the thread parked, the line's
    // settings as they were found at open, the exclusive hold and the lock
    // released, the port closed. For the program's end (a signal included).
    void Release();

    // The open descriptor; 0 when closed, -1 after a failed open.
    int Handle() const;

    // Hands all Count bytes to the kernel before returning; nothing on a closed port.
    void Write(const void *Buffer, std::int32_t Count);

    // Our own line-settings dialog in place of the system's.
    void ShowConfigDialog();

    std::uint32_t TotalRecived() const;
    std::uint32_t TotalSended = 0;  // bytes written since the last open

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
    TSavedLine FFoundAtOpen;  // the line's settings before this program's
    TLineSettings FConfig;  // line settings as last read or written
    TBaudRate FBaudRate = cbr110;
    TComPort FComPort = cpCOM1;
    std::unique_ptr<TCommThread> FThread;
    bool FActive = false;
};
