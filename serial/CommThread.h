#pragma once
// The receive thread of the serial component (TnrComm, serial/Ucomm.h).

#include "serial/Ucomm.h"

#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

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
