#pragma once
// What a benchmark run prints: tables for people, then one JSON line.

#include "bench/ChattyLine.h"
#include "bench/ExchangeFigures.h"
#include "bench/FlasherRuns.h"
#include "bench/WakeUpLatency.h"
#include "bench/WindowRuns.h"

#include <QJsonObject>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct TBenchTargets {
    double MaxCpuUsPerExchange = 70;  // through the windows, offscreen, unpaced pty
    double MaxWallRatio = 1.6;        // windows / bare client on the pty
    double MaxPacedRatio = 1.015;     // windows / bare client on the paced line
    double MaxPacedCpuRatio = 3.0;    // CPU per exchange, windows / bare client, paced line
    double MaxWireRatio = 1.02;       // windows / wire time on the paced line
    double MaxXvfbCpuRatio = 1.2;     // CPU per exchange, Xvfb / offscreen
    double MaxWaitCpuPercent = 0.1;   // of one core, during a 2500 ms answer wait
    double MaxPeakRssMB = 60.0;       // 10^6 bytes
    // The chatty line.
    double MaxChattyRssMB = 80.0;
    double MaxLatenessP99Ms = 100.0;
    double MaxLatenessMs = 250.0;
    // korvana-flash.
    double MaxFlasherUsAdded = 30.0;      // per exchange over the bare client, unpaced pty
    double MaxFlasherWireRatio = 1.02;    // flasher / wire time on the paced line
    double MaxParallelRatio = 1.05;       // many paced devices at once / one alone, on 4 cores or more
    double MaxFlasherCoreFraction = 0.5;  // of one core, over the run with 64 devices
    double MaxFlasherPeakRssMB = 100.0;   // the flasher's peak, 10^6 bytes, with 64 devices
    int ParallelCoresAtLeast = 4;         // the parallel ratio holds on a machine with as many
};

// One korvana-flash run and the bare run after it, on the unpaced pty.
struct TFlasherPair {
    TFlasherRun Flasher;
    TExchangeFigures Bare;
};

struct TFlasherResults {
    std::vector<TFlasherPair> PtyPairs;
    // On korvana-sim --paced: one device alone, then Devices at once.
    std::optional<TFlasherRun> PacedAlone;
    std::optional<TFlasherRun> PacedMany;
    // Read just before and just after the many-device run.
    std::optional<TMachineLoad> MachineBefore;
    std::optional<TMachineLoad> MachineAfter;
};

// One windows run and the bare run after it, on the same kind of line.
struct TRunPair {
    TExchangeFigures Windows;
    TExchangeFigures Bare;
};

// The three clients on the paced line, each in a process of its own against a
// fresh simulator, one after the other.
struct TPacedRound {
    TExchangeFigures Windows;  // offscreen, only timed
    TFlasherRun Flasher;       // one device
    TExchangeFigures Bare;     // its wire time is every client's: the bytes are the same
};

struct TBenchResults {
    bool UpdateMeasured = true;  // the update runs and the waits ran
    std::vector<TRunPair> PtyPairs;
    std::vector<TPacedRound> PacedRounds;
    std::optional<TWakeUpLatency> WakeUp;  // measured after the paced rounds
    // Children of their own, alternated: under Xvfb, then offscreen.
    std::vector<TExchangeFigures> XvfbRuns;
    std::vector<TExchangeFigures> OffscreenRuns;
    double PeakRssMB = 0;    // after the update runs through the windows
    TTimeoutWait QuietWait;  // a quiet working folder, File not used
    TTimeoutWait BusyWait;   // a busy working folder, after File was used once
    int BusyFiles = 0;
    int RenamesPerSecond = 0;
    std::optional<TChattyLineFigures> ChattyLine;
    std::optional<TFlasherResults> Flasher;
    TBenchTargets Targets;
};

QJsonObject FiguresJson(const TExchangeFigures &figures);
TExchangeFigures FiguresFromJson(const QJsonObject &json);
QJsonObject WaitJson(const TTimeoutWait &wait);
TTimeoutWait WaitFromJson(const QJsonObject &json);

void PrintBenchReport(const TBenchResults &results, std::ostream &out);
