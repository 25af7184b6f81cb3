/*
 * Turns request arrivals into the gaps between neighbours: 1000, 3500 and 4500 us give 2.5 and 1
 * ms.
 */
#include "bench/DeviceExchangeTimes.h"

#include "sim/harness/SimulatorProcess.h"

std::vector<double> ExchangeTimesMs(const TSimReport &report)
{
    std::vector<double> times;
    for (qsizetype i = 1; i < report.ArrivalsUs.size(); ++i)
        times.push_back(static_cast<double>(report.ArrivalsUs[i] - report.ArrivalsUs[i - 1]) / 1000.0);
    return times;
}
