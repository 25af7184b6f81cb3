#pragma once
// The stop of a whole run, asked for by SIGINT or SIGTERM on the main thread
// and seen by every device thread. Its descriptor becomes readable at the
// request and stays so, so a line that waits for an answer can watch it
// beside its port and wake at once, however many waits there are.

#include <atomic>

class TFlashStop {
public:
    TFlashStop();
    ~TFlashStop();
    TFlashStop(const TFlashStop &) = delete;
    TFlashStop &operator=(const TFlashStop &) = delete;

    // The first request wins; later ones change nothing.
    void Request(int signalNumber);
    bool Requested() const { return FSignal.load(std::memory_order_acquire) != 0; }
    // The signal that asked for the stop; 0 while none did.
    int SignalNumber() const { return FSignal.load(std::memory_order_acquire); }

    // Readable once the stop is requested (a serial-layer wake-up, for
    // PortWaitLine and poll alike); never cleared. -1 when it could not be made.
    int Descriptor() const { return FWake; }

private:
    std::atomic<int> FSignal{0};
    int FWake = -1;
};
