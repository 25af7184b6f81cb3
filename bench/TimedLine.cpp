#include "bench/TimedLine.h"

#include <ctime>

namespace {

std::chrono::nanoseconds ProcessCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

} // namespace

std::string TTimedLine::Exchange(const std::string &command)
{
    const auto cpuStart = ProcessCpuTime();
    const auto start = TClock::now();
    std::string answer = m_inner.Exchange(command);
    const auto end = TClock::now();
    m_cpuTimes.push_back(ProcessCpuTime() - cpuStart);
    if (m_latencies.empty())
        m_first = start;
    m_last = end;
    m_latencies.push_back(end - start);
    if (answer != "0")
        ++m_nonZeroAnswers;
    return answer;
}
