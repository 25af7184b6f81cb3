#pragma once
// The flasher's exit statuses. With several devices the run ends with the
// highest status of any device, so a script sees the worst that happened.

#include <span>

enum class TFlashExit : int {
    Updated = 0,         // every device updated
    PackageInvalid = 1,  // the package did not verify
    Usage = 2,           // the command line was wrong
    PortFailed = 3,      // a port could not be opened
    DeviceFailed = 4,    // a device failed the update
    Interrupted = 130,   // stopped by SIGINT (128 + 2)
    Terminated = 143,    // stopped by SIGTERM (128 + 15)
};

constexpr int ExitStatus(TFlashExit exit)
{
    return static_cast<int>(exit);
}

// The highest of them; Updated when there are none.
TFlashExit HighestExit(std::span<const TFlashExit> exits);

// The status for a stop by this signal: Interrupted for SIGINT, Terminated
// for SIGTERM (and any other signal that ends the run).
TFlashExit ExitForSignal(int signalNumber);
