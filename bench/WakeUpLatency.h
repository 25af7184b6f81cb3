#pragma once
// How late a thread that sleeps gets going again on this machine: the floor
// under every paced figure. A paced exchange has at least three such wake-ups
// in a row: the simulator on the request (it books the request's bytes from
// when it reads them), the simulator's timer for the answer, and the client
// on the answer; the windows add a fourth, the GUI thread after the receive
// thread, counted here as one more pty wake-up.

#include <cstddef>

struct TWakeUpLatency {
    double TimerLateMedianUs = 0;  // an absolute timerfd deadline, 1 ns of slack
    double PtyWakeMedianUs = 0;    // a write on a pseudo-terminal until the poller on its far end runs
    std::size_t Samples = 0;

    // What the three wake-ups of one paced exchange add at the least.
    double PacedExchangeFloorUs() const { return 2 * PtyWakeMedianUs + TimerLateMedianUs; }
};

// Each sample after an idle pause as long as a paced exchange.
TWakeUpLatency MeasureWakeUpLatency(std::size_t samples = 400);
