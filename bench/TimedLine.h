#pragma once
// A TDeviceLine that forwards every call to another line and records how long
// each exchange took, in wall time and in this process's CPU time (all its
// threads), so a run can be measured without touching the sequence.

#include "dialogue/DeviceLine.h"

#include <chrono>
#include <vector>

class TTimedLine : public TDeviceLine {
public:
    using TClock = std::chrono::steady_clock;

    explicit TTimedLine(TDeviceLine &inner) : m_inner(inner) {}

    std::string Exchange(const std::string &command) override;
    void ClearLog() override { m_inner.ClearLog(); }
    void AppendLog(const std::string &line) override { m_inner.AppendLog(line); }
    void ProgressClear() override { m_inner.ProgressClear(); }
    void ProgressStep() override { m_inner.ProgressStep(); }
    void SetLineSpeed(std::uint32_t bitsPerSecond) override { m_inner.SetLineSpeed(bitsPerSecond); }

    // One entry per exchange, in order.
    const std::vector<TClock::duration> &Latencies() const { return m_latencies; }
    const std::vector<std::chrono::nanoseconds> &CpuTimes() const { return m_cpuTimes; }
    // From the start of the first exchange to the end of the last.
    TClock::duration Span() const { return m_last - m_first; }
    // Answers other than "0" (the information query's answers are data).
    std::size_t NonZeroAnswers() const { return m_nonZeroAnswers; }

private:
    TDeviceLine &m_inner;
    std::vector<TClock::duration> m_latencies;
    std::vector<std::chrono::nanoseconds> m_cpuTimes;
    TClock::time_point m_first{};
    TClock::time_point m_last{};
    std::size_t m_nonZeroAnswers = 0;
};
