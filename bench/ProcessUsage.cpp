#include "bench/ProcessUsage.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

double Seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// VmHWM of /proc/self/status in MB; unlike ru_maxrss it starts afresh at
// exec, so a child does not report the parent it was forked from.
double PeakRssMB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib * 1024.0 / 1e6;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

}  // namespace

TProcessUsage ReadProcessUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    TProcessUsage result;
    result.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.PeakRssMB = PeakRssMB();
    return result;
}
