// The receive thread of the serial component.
//
// Hand-over: the thread reads each chunk into the free one of two buffers and
// posts an event to itself (the QThread object lives on the GUI thread)
// unless one is on its way already. The GUI side hands one chunk to the
// handler per event and, once the handler has returned, posts the next event
// for the chunks still waiting. Whatever the handler posted comes first in
// the GUI's queue that way: the answer notification of chunk k is delivered
// before chunk k+1. While both buffers wait for the GUI the thread does not
// read; the bytes stay queued in the driver. A park or stop drops the chunks
// that have not reached the handler, so an event still queued after a close
// finds nothing to deliver. Posted events are also delivered by nested event
// loops (modal dialogs, the answer wait of the command exchange).

#include "serial/CommThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstddef>
#include <new>

namespace {

// Errors of a read that mean the device is gone.
bool IsHangUp(TPortError error)
{
    return error == TPortError::HungUp || error == TPortError::NotFound;  // EIO, ENXIO
}

}  // namespace

// The one kind of event of the hand-over: its storage is one of the thread's
// two event slots.
class THandOverEvent : public QEvent {
public:
    static const QEvent::Type EventType;
    THandOverEvent() : QEvent(EventType) {}

    static void *operator new(std::size_t size, TCommThread &thread)
    {
        for (TCommThread::TEventSlot &slot : thread.FEventSlots)
            if (size <= sizeof slot.Storage && !slot.Used.exchange(true, std::memory_order_acquire))
                return slot.Storage;
        auto *spare = new TCommThread::TEventSlot;  // not reached while the two-event rule holds
        static_assert(sizeof(THandOverEvent) <= sizeof spare->Storage);
        spare->OnHeap = true;
        return spare->Storage;
    }
    static void operator delete(void *event) { Release(event); }
    static void operator delete(void *event, TCommThread &) { Release(event); }

private:
    static void Release(void *event)
    {
        static_assert(offsetof(TCommThread::TEventSlot, Storage) == 0);
        auto *slot = reinterpret_cast<TCommThread::TEventSlot *>(event);
        if (slot->OnHeap)
            delete slot;
        else
            slot->Used.store(false, std::memory_order_release);
    }
};

const QEvent::Type THandOverEvent::EventType = static_cast<QEvent::Type>(QEvent::registerEventType());

TCommThread::TCommThread()
{
    // Also the system name of the thread, as tools (top, gdb) show it.
    setObjectName(QStringLiteral("TCommThread"));
}

TCommThread::~TCommThread()
{
    Stop();
    // Before the event slots go: Qt would delete a queued event into them
    // only when the QObject part ends.
    QCoreApplication::removePostedEvents(this);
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
    // Chunks that have not reached the handler are dropped; the one in the
    // handler keeps its buffer until the handler returns. A queued event
    // then finds nothing to deliver. The hang-up was of the line now closed.
    FInFlight = FHandling ? 1 : 0;
    FHungUpRun = 0;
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

bool TCommThread::WaitForChunksInFlight(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, timeout, [&] { return FInFlight >= count; });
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
    // A handler that closed and reopened the port from inside still reads its
    // buffer; the new line is read into the other one.
    const auto mayRun = [this] { return FRunRequested || FStop; };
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
            // While both buffers are with the GUI the bytes wait in the driver.
            std::uint8_t *buffer = FreeBuffer(run);
            if (buffer == nullptr)
                continue;  // parked or stopped meanwhile
            // One read takes what is queued, up to a buffer; whatever does
            // not fit stays queued for the next cycle. Nothing queued reads 0.
            std::size_t got = 0;
            const TPortError error = PortRead(handle, buffer, BufferSize, got);
            if (error == TPortError::None || error == TPortError::WouldBlock) {
                FTotalRecived += static_cast<std::uint32_t>(got);
                // An empty cycle still hands over (the handler refreshes its
                // counters), but not for a line that just went away. Bytes
                // read before the hang-up still reach the handler.
                if (got > 0 || !hungUp)
                    HandOver(run, static_cast<std::uint32_t>(got));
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

std::uint8_t *TCommThread::FreeBuffer(std::uint64_t run)
{
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FInFlight < ChunksInFlight || !FRunRequested || FStop || run != FRun; });
    if (!FRunRequested || FStop || run != FRun)
        return nullptr;
    // Not in flight: the GUI side does not look at it until HandOver.
    return FChunks[(FFirst + FInFlight) % ChunksInFlight].Bytes.data();
}

void TCommThread::HandOver(std::uint64_t run, std::uint32_t count)
{
    std::unique_lock lock(FLock);
    // A park since FreeBuffer: the chunk belongs to a closed line.
    if (!FRunRequested || FStop || run != FRun)
        return;
    TChunk &chunk = FChunks[(FFirst + FInFlight) % ChunksInFlight];
    chunk.Recived = count;
    chunk.TotalRecived = FTotalRecived.load();
    ++FInFlight;
    FChanged.notify_all();  // for WaitForChunksInFlight
    PostHandOver(lock);
}

void TCommThread::ReportHangUp(std::uint64_t run)
{
    std::unique_lock lock(FLock);
    if (!FRunRequested || FStop || run != FRun)
        return;
    // Reported by the event after the chunks read before it.
    FHungUpRun = run;
    PostHandOver(lock);
}

void TCommThread::PostHandOver(std::unique_lock<std::mutex> &lock)
{
    if (FEventOnItsWay)
        return;  // that one, or the one it posts, delivers this
    FEventOnItsWay = true;
    auto *event = new (*this) THandOverEvent;
    lock.unlock();
    QCoreApplication::postEvent(this, event);
    lock.lock();
}

void TCommThread::HandOverNext(std::unique_lock<std::mutex> &lock)
{
    FEventOnItsWay = false;
    if (FInFlight > 0 || FHungUpRun != 0)
        PostHandOver(lock);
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

void TCommThread::customEvent(QEvent *event)
{
    if (event->type() == THandOverEvent::EventType)
        DoRecived();
    else
        QThread::customEvent(event);
}

void TCommThread::DoRecived()
{
    std::unique_lock lock(FLock);
    if (FHandling)
        return;  // not reached: only the handler's own event posts the next
    if (FInFlight == 0) {
        // Every chunk is handled (or dropped by a park); then the hang-up.
        const std::uint64_t hungUpRun = FHungUpRun;
        FHungUpRun = 0;
        FEventOnItsWay = false;
        lock.unlock();
        if (hungUpRun != 0)
            DoHangUp(hungUpRun);
        return;
    }
    TChunk &chunk = FChunks[FFirst];
    FHandling = true;
    FHandedTotal = chunk.TotalRecived;
    const std::uint32_t count = chunk.Recived;
    lock.unlock();
    // Released even when the handler throws, so the thread never waits for ever.
    struct TRelease {
        TCommThread *Thread;
        ~TRelease()
        {
            std::unique_lock lock(Thread->FLock);
            Thread->FHandling = false;
            Thread->FFirst = (Thread->FFirst + 1) % ChunksInFlight;
            --Thread->FInFlight;
            Thread->FChanged.notify_all();
            Thread->HandOverNext(lock);
        }
    } release{this};
    // The thread fills only the other buffer until this returns.
    if (FOnRecived)
        FOnRecived(chunk.Bytes.data(), count);
}
