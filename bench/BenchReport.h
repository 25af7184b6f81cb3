#pragma once
// What a benchmark run prints: a table for people, then one JSON line.

#include "bench/ChattyLine.h"
#include "bench/ExchangeFigures.h"
#include "bench/WindowRuns.h"

#include <optional>
#include <ostream>

struct TBenchTargets {
    double MaxWallRatio = 1.5;         // windows / bare client
    double MaxWaitCpuPercent = 2.0;    // of one core, during a 2500 ms answer wait
    double MaxPeakRssMB = 80.0;        // 10^6 bytes
    // The chatty line.
    double MaxChattyRssMB = 80.0;
    double MaxLatenessP99Ms = 100.0;
    double MaxLatenessMs = 250.0;
};

struct TBenchResults {
    bool UpdateMeasured = true;  // (a), (b), (c) ran
    TExchangeFigures Windows;
    TExchangeFigures Bare;
    double PeakRssMB = 0;  // after the update through the windows
    TTimeoutWait Wait;
    std::optional<TChattyLineFigures> ChattyLine;
    TBenchTargets Targets;

    double WallRatio() const { return Bare.WallSeconds > 0 ? Windows.WallSeconds / Bare.WallSeconds : 0; }
};

void PrintBenchReport(const TBenchResults &results, std::ostream &out);
