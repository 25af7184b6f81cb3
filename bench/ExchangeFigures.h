#pragma once
// The figures of one measured run of exchanges.

#include "bench/TimedLine.h"

#include <cstddef>
#include <vector>

struct TExchangeFigures {
    std::size_t Exchanges = 0;
    double WallSeconds = 0;  // first request to last answer
    double ExchangesPerSecond = 0;
    double MedianMs = 0;
    double P99Ms = 0;  // nearest rank
    double MaxMs = 0;
    double CpuSeconds = 0;   // user + system of this process over the run
    double CpuMedianUs = 0;  // of this process, within one exchange
    double CpuP99Us = 0;
    double WireSeconds = 0;   // the bytes' own time on the line (bare client only)
    double WireMedianMs = 0;  // the median exchange's bytes on the line (bare client only)
    // The time from each request to the next, as the simulator received
    // them (ExchangeTimesMs): the same clock for every client.
    std::vector<double> DeviceExchangeMs;
    double PeakRssMB = 0;  // this process's high-water mark when the run ended

    // The process's CPU over the run divided by its exchanges.
    double CpuUsPerExchange() const
    {
        return Exchanges ? CpuSeconds * 1e6 / static_cast<double>(Exchanges) : 0;
    }
};

// Everything but CpuSeconds and WireSeconds, from the recorded exchanges.
TExchangeFigures FiguresOf(const TTimedLine &line);
