#pragma once
// A USB adapter's latency timer against the wire: one korvana-flash on six
// paced simulators at once, one with no adapter and five behind a simulated
// adapter whose timer is 1, 2, 4, 8 and 16 ms (an FTDI's default; 1 ms is its
// low-latency mode). At once, so that the machine's phase is the same for
// every timer; devices at once cost the flasher no time of their own.

#include "bench/FlasherRuns.h"

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

inline constexpr std::array<int, 5> AdapterTimersMs{1, 2, 4, 8, 16};

struct TAdapterRound {
    double WireSeconds = 0;                                     // the device with no adapter
    std::array<double, AdapterTimersMs.size()> TimerSeconds{};  // one for each timer
    TFlasherRun Run;
};

struct TAdapterResults {
    std::vector<TAdapterRound> Rounds;
    std::size_t Exchanges = 0;  // of one device
    TMachineLoad Before, After;
};

TAdapterResults MeasureAdapterRounds(const QString &packagePath, int rounds);
