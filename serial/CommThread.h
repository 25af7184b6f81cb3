#pragma once
// The receive thread of the serial component (TnrComm, serial/Ucomm.h).

#include "serial/LineOpen.h"
#include "serial/Ucomm.h"

#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

// The receive thread. While its component has the port open it waits for
// received bytes, reads what is queued (at most one buffer) and hands that
// chunk to OnRecived on the GUI thread. It does not wait for the handler: it
// reads the next chunk into the second of two buffers meanwhile, and waits
// only when both are still with the GUI. Park, Resume and Stop come from the
// GUI thread only.
class TCommThread : public QThread {
    Q_OBJECT
public:
    static constexpr std::size_t BufferSize = DeviceChunkSize;
    // Chunks read and not yet handled, the one in the handler included.
    static constexpr std::size_t ChunksInFlight = 2;

    TCommThread();
    ~TCommThread() override;

    // Creates the wake-up and clears the stop request; false when the wake-up
    // cannot be had (the component then refuses to open).
    bool Prepare();
    bool Ready() const { return FWake >= 0; }

    // Lets the thread serve handle until the next Park.
    void Resume(int handle);
    // Returns once the thread no longer touches its handle; chunks that have
    // not reached the handler yet are dropped.
    void Park();
    // Ends the thread body and waits for it; never blocks on a hand-over.
    void Stop();

    // Blocks until count chunks are in flight (read, not yet handled) or the
    // timeout passes; true when they are. For tests that must catch the
    // thread ahead of the GUI.
    bool WaitForChunksInFlight(std::size_t count, std::chrono::milliseconds timeout);

protected:
    void run() override;  // Execute
    void customEvent(QEvent *event) override;

private:
    friend class TnrComm;  // reads and resets the totals, holds the handler

    // One buffer of the ring: its bytes and what came with them.
    struct TChunk {
        std::uint32_t Recived = 0;
        std::uint32_t TotalRecived = 0;  // the thread's total with this chunk counted
        std::array<std::uint8_t, BufferSize> Bytes{};
    };

    // Room for the posted hand-over events. Qt deletes each event after its
    // delivery; at most two live at once (one queued, and the one being
    // delivered, which posts the next), so none is allocated per chunk.
    struct TEventSlot {
        alignas(std::max_align_t) std::byte Storage[64];
        std::atomic<bool> Used{false};
        bool OnHeap = false;  // only if both slots were ever taken
    };
    friend class THandOverEvent;

    // Waits while parked; false when the thread is to end. handle is the line
    // to serve, run the number of this Resume.
    bool WaitForRun(int &handle, std::uint64_t &run);
    // Serves one open line until a park or stop request, or until it hangs up.
    void ServeLine(int handle, std::uint64_t run);
    // Tells the GUI thread, after the chunks before it, that the line of this
    // run is gone.
    void ReportHangUp(std::uint64_t run);
    void DoHangUp(std::uint64_t run);
    bool RunRequested();
    // Blocks until a park or stop request (after a wait that cannot work).
    void WaitForRequest();
    // Waits until a buffer is free; nullptr when this run was parked or stopped.
    std::uint8_t *FreeBuffer(std::uint64_t run);
    // Queues the chunk of count bytes just read into the free buffer.
    void HandOver(std::uint64_t run, std::uint32_t count);
    // The GUI side: hands the oldest chunk to the handler, or reports the hang-up.
    void DoRecived();
    // Under FLock: posts the next hand-over event unless one is on its way.
    void PostHandOver(std::unique_lock<std::mutex> &lock);
    // Under FLock, after a chunk is handled: another event for what is left.
    void HandOverNext(std::unique_lock<std::mutex> &lock);
    void Abandon();  // under FLock

    int FComHandle = 0;                           // written only while parked
    std::atomic<std::uint32_t> FTotalRecived{0};  // added by the thread, reset while parked
    std::uint32_t FHandedTotal = 0;  // GUI side: the total of the chunk last handed to the handler
    TOnRecived FOnRecived;           // read and written on the GUI thread only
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
    std::uint64_t FRun = 0;      // counts the Resumes; a hang-up names its run
    // The ring: FInFlight chunks from FFirst on; the first of them is in the
    // handler while FHandling. The thread fills FChunks[(FFirst + FInFlight) % 2].
    std::size_t FFirst = 0;
    std::size_t FInFlight = 0;
    bool FHandling = false;
    // A hand-over event is queued or being delivered. Only that one posts the
    // next, after its handler has returned, so whatever the handler posted
    // (the answer notification) is delivered before the next chunk.
    bool FEventOnItsWay = false;
    std::uint64_t FHungUpRun = 0;  // a hang-up waiting behind the chunks; 0 when none

    std::array<TChunk, ChunksInFlight> FChunks{};
    std::array<TEventSlot, 2> FEventSlots{};
};
