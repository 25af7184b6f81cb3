/*
 * Maps results and signals to the process's exit status. Statuses are compared by their numbers,
 * so the order of the enum's values is the order of severity: 0, 4 and 3 give 4.
 */
#include "tools/flash/FlashExit.h"

#include <algorithm>
#include <csignal>

TFlashExit HighestExit(std::span<const TFlashExit> exits)
{
    TFlashExit highest = TFlashExit::Updated;
    for (const TFlashExit exit : exits)
        highest =
            std::max(highest, exit, [](TFlashExit a, TFlashExit b) { return ExitStatus(a) < ExitStatus(b); });
    return highest;
}

TFlashExit ExitForSignal(int signalNumber)
{
    switch (signalNumber) {
    case SIGHUP: return TFlashExit::Hangup;
    case SIGINT: return TFlashExit::Interrupted;
    case SIGQUIT: return TFlashExit::Quit;
    // SIGTERM lands here as well, with 143.
    default: return TFlashExit::Terminated;
    }
}

std::string_view SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}
