#pragma once
// Where and when a benchmark run was made, printed beside its figures: on a
// shared machine the load moves every figure that is not a ratio.

#include "bench/FlasherRuns.h"

#include <string>

struct TRunMachine {
    std::string StartedUtc;  // 2027-01-04 03:05 UTC
    std::string Processor;   // the model name in /proc/cpuinfo
    TMachineLoad AtStart, AtEnd;
};

// The date, the processor and the load now; AtEnd is the caller's to read.
TRunMachine ReadRunMachine();

// "15 cores, load average 3.10 2.95 2.40"
std::string MachineLoadText(const TMachineLoad &machine);
