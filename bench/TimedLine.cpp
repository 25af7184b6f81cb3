#include "bench/TimedLine.h"

std::string TTimedLine::Exchange(const std::string &command)
{
    const auto start = TClock::now();
    std::string answer = m_inner.Exchange(command);
    const auto end = TClock::now();
    if (m_latencies.empty())
        m_first = start;
    m_last = end;
    m_latencies.push_back(end - start);
    if (answer != "0")
        ++m_nonZeroAnswers;
    return answer;
}
