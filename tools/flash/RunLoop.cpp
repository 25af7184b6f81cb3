/*
 * Gives the run's poll loop descriptors for stop signals and redraw ticks. TSignalReader must
 * exist before the other threads start, since a thread inherits the mask of the one that creates
 * it, and an unblocked thread could take the signal by its default action.
 */
#include "tools/flash/RunLoop.h"

#include "tools/flash/FlashExit.h"

#include <chrono>
#include <cstdint>

#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);

}  // namespace

TSignalReader::TSignalReader()
{
    sigemptyset(&FSignals);
    for (const int signalNumber : StopSignals)
        sigaddset(&FSignals, signalNumber);
    FBlocked = ::pthread_sigmask(SIG_BLOCK, &FSignals, &FOldMask) == 0;
    if (FBlocked)
        FFd = ::signalfd(-1, &FSignals, SFD_CLOEXEC | SFD_NONBLOCK);
}

TSignalReader::~TSignalReader()
{
    if (FFd >= 0)
        ::close(FFd);
    // A stop signal not yet read is still pending and is delivered once the old mask unblocks it.
    if (FBlocked)
        (void)::pthread_sigmask(SIG_SETMASK, &FOldMask, nullptr);
}

int TSignalReader::Take()
{
    signalfd_siginfo info{};
    if (FFd < 0 || ::read(FFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}

int MakeRedrawTimer(bool wanted)
{
    if (!wanted)
        return -1;
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0)
        return -1;
    itimerspec period{};
    period.it_interval.tv_nsec = std::chrono::nanoseconds(RedrawInterval).count();
    // A zero first expiry would leave the timer disarmed.
    period.it_value = period.it_interval;
    (void)::timerfd_settime(fd, 0, &period, nullptr);
    return fd;
}

void TakeRedrawTick(int timer)
{
    // One read takes all ticks missed meanwhile, so a late loop redraws once.
    std::uint64_t ticks = 0;
    (void)!::read(timer, &ticks, sizeof ticks);
}

void CloseRedrawTimer(int timer)
{
    if (timer >= 0)
        ::close(timer);
}
