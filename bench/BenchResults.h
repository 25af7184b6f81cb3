#pragma once
// What one benchmark run measured, and the targets it is held to. Every
// target is a ratio to a client measured in the same run (the bare client,
// or the flasher on one device), because what the machine's load does to one
// run it does to its neighbours in alternated rounds too.

#include "bench/AdapterRuns.h"
#include "bench/ChattyLine.h"
#include "bench/ExchangeFigures.h"
#include "bench/FlasherRuns.h"
#include "bench/RunMachine.h"
#include "bench/WindowRuns.h"

#include <optional>
#include <string>
#include <vector>

struct TBenchTargets {
    double MaxPtyRatio = 1.6;          // windows ÷ bare client, time, unpaced pty
    double MaxPacedRatio = 1.015;      // windows ÷ bare client, time, paced line
    double MaxPacedCpuRatio = 3.0;     // windows ÷ bare client, CPU, paced line
    double MaxFlasherRatio = 1.01;     // flasher ÷ bare client, time, paced line
    double MaxFlasherCpuRatio = 1.25;  // flasher ÷ bare client, CPU, paced line
    double MaxDevicesRatio = 1.03;     // the slowest of N paced devices at once ÷ one device alone
};

// One korvana-flash run and the bare run after it, on the unpaced pty.
struct TFlasherPair {
    TFlasherRun Flasher;
    TExchangeFigures Bare;
};

// One count of paced devices at once, on simulators of their own, with the
// machine's load just before and after.
struct TDevicesStep {
    TFlasherRun Run;
    TMachineLoad Before, After;
};

struct TFlasherResults {
    std::vector<TFlasherPair> PtyPairs;
    std::vector<TDevicesStep> Devices;  // the counts in rising order, the first of them one device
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
    TRunMachine Machine;
    std::vector<TRunPair> PtyPairs;
    std::vector<TPacedRound> PacedRounds;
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
    std::optional<TAdapterResults> Adapter;
    TBenchTargets Targets;
};
