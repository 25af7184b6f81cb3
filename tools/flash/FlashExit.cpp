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
    return signalNumber == SIGINT ? TFlashExit::Interrupted : TFlashExit::Terminated;
}
