/*
 * Wraps each exchange of the inner line in clock readings and hands its answer back unchanged.
 */
#include "bench/TimedLine.h"

#include <ctime>

namespace {

std::chrono::nanoseconds ProcessCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

std::string TTimedLine::Exchange(const std::string &command)
{
    // The CPU clock is read outside the two wall-clock readings, so its system calls do not count
    // in the latency.
    const bool cpu = FCpu == TCpuPerExchange::Recorded;
    const auto cpuStart = cpu ? ProcessCpuTime() : std::chrono::nanoseconds{};
    const auto start = TClock::now();
    std::string answer = FInner.Exchange(command);
    const auto end = TClock::now();
    if (cpu)
        FCpuTimes.push_back(ProcessCpuTime() - cpuStart);
    if (FLatencies.empty())
        FFirst = start;
    FLast = end;
    FLatencies.push_back(end - start);
    if (answer != "0")
        ++FNonZeroAnswers;
    return answer;
}
