#include "bench/ProcessUsage.h"

#include <sys/resource.h>

namespace {

double Seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

} // namespace

TProcessUsage ReadProcessUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    TProcessUsage result;
    result.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.PeakRssMB = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;  // ru_maxrss is in KiB
    return result;
}
