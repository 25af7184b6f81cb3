/*
 * Measures two kinds of wake-up one after the other, each as the median over many samples.
 * TimerLateness compares a timerfd deadline with the moment the sleeping thread runs again;
 * PtyWake sends a time stamp through a pseudo-terminal and compares it with the moment the polling
 * thread wakes. Both use the steady clock, so times taken in different threads can be subtracted.
 */
#include "bench/WakeUpLatency.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// About one paced exchange: the sleeper goes idle as it does on the line.
constexpr auto IdlePause = std::chrono::microseconds(5500);

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: of
// four, the one at index 2. No samples give 0.
double MedianUs(std::vector<TClock::duration> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return std::chrono::duration<double, std::micro>(values[values.size() / 2]).count();
}

// On a thread of its own, so the slack set here touches no other timer.
double TimerLateness(std::size_t samples)
{
    std::vector<TClock::duration> late;
    std::thread sleeper([&] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (timer < 0)
            return;
        for (std::size_t i = 0; i < samples; ++i) {
            // The steady clock is CLOCK_MONOTONIC.
            const auto due = TClock::now() + IdlePause;
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
            itimerspec deadline{};
            deadline.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            deadline.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            // The deadline is absolute, so time spent between computing it and arming the timer
            // does not move it.
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &deadline, nullptr);
            std::uint64_t expirations = 0;
            if (read(timer, &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations))
                late.push_back(TClock::now() - due);
        }
        close(timer);
    });
    sleeper.join();
    return MedianUs(late);
}

double PtyWake(std::size_t samples)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return 0;
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode lets the eight binary bytes of a stamp through at once, with no line buffering or
    // translation.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    std::vector<TClock::duration> wake;
    std::thread poller([&] {
        for (std::size_t i = 0; i < samples; ++i) {
            pollfd readable{slave, POLLIN, 0};
            // The one-second limit ends this thread when the writer has broken off, so that join
            // returns.
            if (poll(&readable, 1, 1000) <= 0)
                return;
            // Taken before the read, so that the cost of reading is not counted.
            const auto woken = TClock::now();
            TClock::rep sent = 0;
            if (read(slave, &sent, sizeof sent) != static_cast<ssize_t>(sizeof sent))
                return;
            wake.push_back(woken - TClock::time_point(TClock::duration(sent)));
        }
    });
    for (std::size_t i = 0; i < samples; ++i) {
        std::this_thread::sleep_for(IdlePause);
        const TClock::rep now = TClock::now().time_since_epoch().count();
        if (write(master, &now, sizeof now) != static_cast<ssize_t>(sizeof now))
            break;
    }
    poller.join();
    close(slave);
    close(master);
    return MedianUs(wake);
}

}  // namespace

TWakeUpLatency MeasureWakeUpLatency(std::size_t samples)
{
    TWakeUpLatency latency;
    latency.Samples = samples;
    latency.TimerLateMedianUs = TimerLateness(samples);
    latency.PtyWakeMedianUs = PtyWake(samples);
    return latency;
}
