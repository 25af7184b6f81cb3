// The receive thread of the serial component.
//
// Hand-over: the thread posts an event carrying a sequence number to itself
// (the QThread object lives on the GUI thread), then waits until the GUI side
// reports that chunk handled or a park/stop request drops it. The GUI side
// runs the handler only for the pending sequence number, so an event that is
// still queued when the port closes does nothing. Posted events are also
// delivered by nested event loops (modal dialogs, the answer wait of the
// command exchange).

#include "serial/CommThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

const QEvent::Type HandOverEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class THandOverEvent : public QEvent {
public:
    explicit THandOverEvent(std::uint64_t sequence) : QEvent(HandOverEventType), Sequence(sequence) {}
    const std::uint64_t Sequence;
};

const QEvent::Type HangUpEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The line of one run of the thread hung up; a later run ignores it.
class THangUpEvent : public QEvent {
public:
    explicit THangUpEvent(std::uint64_t run) : QEvent(HangUpEventType), Run(run) {}
    const std::uint64_t Run;
};

// Errors of a read that mean the device is gone.
bool IsHangUp(TPortError error)
{
    return error == TPortError::HungUp || error == TPortError::NotFound;  // EIO, ENXIO
}

} // namespace

TCommThread::TCommThread()
{
    // Also the system name of the thread, as tools (top, gdb) show it.
    setObjectName(QStringLiteral("TCommThread"));
}

TCommThread::~TCommThread()
{
    Stop();
    WakeDestroy(FWake);
}

bool TCommThread::Prepare()
{
    FStop = false;
    if (FWake < 0)
        FWake = WakeCreate();
    return Ready();
}

void TCommThread::Resume(int handle)
{
    {
        std::lock_guard lock(FLock);
        FComHandle = handle;
        FRunRequested = true;
        ++FRun;
    }
    FChanged.notify_all();
}

void TCommThread::Abandon()
{
    // The chunk of a pending hand-over is dropped; its queued event finds
    // nothing pending and does nothing.
    FPending = 0;
}

void TCommThread::Park()
{
    std::unique_lock lock(FLock);
    FRunRequested = false;
    Abandon();
    lock.unlock();
    FChanged.notify_all();
    WakeSignal(FWake);
    lock.lock();
    // FParked is also true before the body first runs and after it has ended.
    FChanged.wait(lock, [this] { return FParked; });
}

void TCommThread::Stop()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
        FRunRequested = false;
        Abandon();
    }
    FChanged.notify_all();
    WakeSignal(FWake);
    if (isRunning()) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return FFinished; });
    }
    wait();
}

bool TCommThread::RunRequested()
{
    std::lock_guard lock(FLock);
    return FRunRequested && !FStop;
}

void TCommThread::WaitForRequest()
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return !FRunRequested || FStop; });
}

bool TCommThread::WaitForRun(int &handle, std::uint64_t &run)
{
    std::unique_lock lock(FLock);
    // A handler that closed and reopened the port from inside still reads
    // FBuffer: the new line is served once it has returned.
    const auto mayRun = [this] { return (FRunRequested && !FInHandler) || FStop; };
    if (!mayRun()) {
        FParked = true;
        FChanged.notify_all();
        FChanged.wait(lock, mayRun);
    }
    if (FStop)
        return false;
    FParked = false;
    handle = FComHandle;
    run = FRun;
    // Wake-ups of earlier requests are spent; a later one finds this cleared.
    WakeClear(FWake);
    return true;
}

void TCommThread::run()
{
    int handle = 0;
    std::uint64_t run = 0;
    while (WaitForRun(handle, run))
        ServeLine(handle, run);
    FStop = false;
    // The last touch of this object by the thread: Stop waits for it under
    // FLock, so the end is ordered for the destructor without relying on
    // QThread's own bookkeeping.
    std::lock_guard lock(FLock);
    FParked = true;
    FFinished = true;
    FChanged.notify_all();
}

void TCommThread::ServeLine(int handle, std::uint64_t run)
{
    // A line that fails in another way is no longer watched (it would report
    // ready for ever); only the wake-up is, until the next park.
    bool lineUp = true;
    while (RunRequested()) {
        const TLineWait wait = PortWaitLine(lineUp ? handle : 0, FWake);
        if (wait.Error == TPortError::Interrupted)
            continue;
        if (wait.Error != TPortError::None) {
            WaitForRequest();
            return;
        }
        if (wait.Woken) {
            WakeClear(FWake);
            continue;
        }
        bool hungUp = wait.HungUp;
        if (wait.Readable) {
            std::size_t queued = 0;
            std::size_t got = 0;
            TPortError error = PortQueued(handle, queued);
            // Whatever does not fit stays queued for the next cycle.
            if (error == TPortError::None && queued > 0)
                error = PortRead(handle, FBuffer.data(), std::min(queued, FBuffer.size()), got);
            if (error == TPortError::None || error == TPortError::WouldBlock) {
                FTotalRecived += static_cast<std::uint32_t>(got);
                // An empty cycle still hands over (the handler refreshes its
                // counters), but not for a line that just went away. Bytes
                // read before the hang-up still reach the handler.
                if (got > 0 || !hungUp)
                    HandOver(static_cast<std::uint32_t>(got));
            } else if (IsHangUp(error)) {
                hungUp = true;
            } else {
                lineUp = false;
            }
        }
        if (hungUp) {
            // Parked from here: the GUI side closes the port, which parks us.
            ReportHangUp(run);
            WaitForRequest();
            return;
        }
    }
}

void TCommThread::ReportHangUp(std::uint64_t run)
{
    std::unique_lock lock(FLock);
    if (!FRunRequested || FStop || run != FRun)
        return;
    auto *event = new THangUpEvent(run);
    lock.unlock();
    QCoreApplication::postEvent(this, event);
}

void TCommThread::DoHangUp(std::uint64_t run)
{
    {
        std::lock_guard lock(FLock);
        // A park or a new open since: that line is closed already.
        if (run != FRun || !FRunRequested || FStop)
            return;
    }
    if (FOnHangUp)
        FOnHangUp();
}

void TCommThread::HandOver(std::uint32_t count)
{
    std::unique_lock lock(FLock);
    if (!FRunRequested || FStop)
        return;
    const std::uint64_t sequence = ++FLastSequence;
    FPending = sequence;
    FRecived = count;
    auto *event = new THandOverEvent(sequence);
    lock.unlock();
    QCoreApplication::postEvent(this, event);
    lock.lock();
    FChanged.wait(lock, [&] { return FPending != sequence || !FRunRequested || FStop; });
    if (FPending == sequence)
        Abandon();
}

void TCommThread::customEvent(QEvent *event)
{
    // The event was built by the receive thread under FLock; taking it here
    // orders the event's fields for this thread also in the eyes of tools
    // that cannot see inside Qt's own queue.
    std::uint64_t sequence = 0;
    std::uint64_t hungUpRun = 0;
    {
        std::lock_guard lock(FLock);
        if (event->type() == HandOverEventType)
            sequence = static_cast<THandOverEvent *>(event)->Sequence;
        else if (event->type() == HangUpEventType)
            hungUpRun = static_cast<THangUpEvent *>(event)->Run;
    }
    if (sequence != 0)
        DoRecived(sequence);
    else if (hungUpRun != 0)
        DoHangUp(hungUpRun);
    else
        QThread::customEvent(event);
}

void TCommThread::DoRecived(std::uint64_t sequence)
{
    std::uint32_t count = 0;
    {
        std::lock_guard lock(FLock);
        if (sequence != FPending || !FRunRequested || FStop)
            return;  // dropped by a park or stop
        count = FRecived;
        FInHandler = true;
    }
    // Released even when the handler throws, so the thread never waits for ever.
    struct TRelease {
        TCommThread *Thread;
        std::uint64_t Sequence;
        ~TRelease()
        {
            {
                std::lock_guard lock(Thread->FLock);
                Thread->FInHandler = false;
                if (Thread->FPending == Sequence)
                    Thread->FPending = 0;
            }
            Thread->FChanged.notify_all();
        }
    } release{this, sequence};
    // The thread waits until this returns, so the buffer is read in place.
    if (FOnRecived)
        FOnRecived(FBuffer.data(), count);
}
