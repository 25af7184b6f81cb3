#pragma once
// The flasher's exit statuses. With several devices the run ends with the
// highest status of any device, so a script sees the worst that happened: a
// result that could not be written above every device's, a stop by a signal
// (128 + its number) above everything.

#include <csignal>
#include <span>
#include <string_view>

enum class TFlashExit : int {
    Updated = 0,          // every device updated
    PackageInvalid = 1,   // the package did not verify
    Usage = 2,            // the command line was wrong
    PortFailed = 3,       // a port could not be opened
    DeviceFailed = 4,     // a device failed the update
    WriteFailed = 5,      // a result could not be written (stdout, stderr, a log file)
    NoDeviceManager = 6,  // --watch: the device manager (udev) does not run, no plug would be seen
    Hangup = 129,         // stopped by SIGHUP (128 + 1)
    Interrupted = 130,    // stopped by SIGINT (128 + 2)
    Quit = 131,           // stopped by SIGQUIT (128 + 3)
    Terminated = 143,     // stopped by SIGTERM (128 + 15)
};

constexpr int ExitStatus(TFlashExit exit)
{
    return static_cast<int>(exit);
}

// The highest of them; Updated when there are none.
TFlashExit HighestExit(std::span<const TFlashExit> exits);

// The signals that stop a run: each lets every line go as SIGTERM does.
inline constexpr int StopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The status for a stop by this signal, 128 + its number; Terminated for a
// signal that is not one of StopSignals.
TFlashExit ExitForSignal(int signalNumber);

// "SIGHUP", "SIGINT", "SIGQUIT", "SIGTERM"; "a signal" for another.
std::string_view SignalName(int signalNumber);
