#pragma once
// A USB adapter's latency timer against the wire: korvana-flash on one paced
// simulator with no adapter, then behind a simulated adapter whose timer is
// 16 ms (an FTDI's default) and 1 ms (its low-latency mode), the three in
// an order rotated from round to round.

#include "bench/FlasherRuns.h"

#include <QString>

#include <ostream>
#include <vector>

struct TAdapterRound {
    TFlasherRun Wire, Timer16, Timer1;
};

struct TAdapterResults {
    std::vector<TAdapterRound> Rounds;
    TMachineLoad Before, After;
};

TAdapterResults MeasureAdapterRounds(const QString &packagePath, int rounds);
void PrintAdapterRounds(const TAdapterResults &results, std::ostream &out);
