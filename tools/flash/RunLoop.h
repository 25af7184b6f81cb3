#pragma once
// What the main thread of a run waits on besides the devices: the stop
// signals, read through a descriptor, and the redraw timer.

#include <csignal>

inline constexpr const char *FlashProgramName = "korvana-flash";

// The stop signals (StopSignals) held back from this thread and the threads
// it starts, and read through a descriptor instead; the old mask comes back
// at the end.
class TSignalReader {
public:
    TSignalReader();
    ~TSignalReader();
    TSignalReader(const TSignalReader &) = delete;
    TSignalReader &operator=(const TSignalReader &) = delete;

    int Descriptor() const { return FFd; }
    // The signal that came; 0 when none is waiting.
    int Take();

private:
    sigset_t FSignals{};
    sigset_t FOldMask{};
    bool FBlocked = false;
    int FFd = -1;
};

// A periodic timer for the redraw; -1 when none is wanted.
int MakeRedrawTimer(bool wanted);
// Reads the timer's expirations, so that it waits for the next one.
void TakeRedrawTick(int timer);
void CloseRedrawTimer(int timer);
