#pragma once
// The figures of one measured run of exchanges.

#include "bench/TimedLine.h"

#include <cstddef>

struct TExchangeFigures {
    std::size_t Exchanges = 0;
    double WallSeconds = 0;       // first request to last answer
    double ExchangesPerSecond = 0;
    double MedianMs = 0;
    double P99Ms = 0;             // nearest rank
    double MaxMs = 0;
    double CpuSeconds = 0;        // user + system of this process over the run
};

// Everything but CpuSeconds, from the recorded exchanges.
TExchangeFigures FiguresOf(const TTimedLine &line);
