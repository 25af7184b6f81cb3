#pragma once
// CPU time and peak resident size of this process (all its threads).

struct TProcessUsage {
    double CpuSeconds = 0;  // user + system
    double PeakRssMB = 0;   // high-water mark since the program started (exec), in 10^6 bytes
};

TProcessUsage ReadProcessUsage();
