#include "serial/OpenLines.h"

#include <array>
#include <atomic>

namespace {

// Each place is taken by compare-and-swap, so that a signal handler and the
// threads that open and close lines never lock anything.
constexpr int Free = 0;
constexpr int Filling = -1;  // being noted: its settings are not complete yet

struct TOpenLine {
    std::atomic<int> Handle{Free};
    TSavedLine FoundAtOpen;
};

// A flasher holds one line per device; more than this are not let go abruptly.
std::array<TOpenLine, 512> OpenLines;

}  // namespace

void NoteOpenLine(int handle, const TSavedLine &foundAtOpen)
{
    if (handle <= 0)
        return;
    for (TOpenLine &place : OpenLines) {
        int expected = Free;
        if (!place.Handle.compare_exchange_strong(expected, Filling))
            continue;
        place.FoundAtOpen = foundAtOpen;
        place.Handle.store(handle, std::memory_order_release);
        return;
    }
}

void ForgetOpenLine(int handle)
{
    if (handle <= 0)
        return;
    for (TOpenLine &place : OpenLines) {
        int expected = handle;
        if (place.Handle.compare_exchange_strong(expected, Free))
            return;
    }
}

void LetOpenLinesGo()
{
    for (TOpenLine &place : OpenLines) {
        const int handle = place.Handle.load(std::memory_order_acquire);
        if (handle <= 0)
            continue;
        // Taken by whoever forgets it first: the ending here, or a close in order.
        const TSavedLine saved = place.FoundAtOpen;
        int expected = handle;
        if (place.Handle.compare_exchange_strong(expected, Free))
            PortRelease(handle, saved);
    }
}
