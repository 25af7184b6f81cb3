#pragma once
// A TDeviceLine that forwards every call to another line and records how long
// each exchange took, in wall time and, unless told not to, in this process's
// CPU time (all its threads), so a run can be measured without touching the
// sequence. The CPU clock of a process is a system call each time; a run
// that is only timed leaves it out.

#include "dialogue/DeviceLine.h"

#include <chrono>
#include <vector>

class TTimedLine : public TDeviceLine {
public:
    using TClock = std::chrono::steady_clock;

    enum class TCpuPerExchange { Recorded, Left };

    explicit TTimedLine(TDeviceLine &inner, TCpuPerExchange cpu = TCpuPerExchange::Recorded)
        : FInner(inner), FCpu(cpu)
    {
    }

    std::string Exchange(const std::string &command) override;
    void ClearLog() override { FInner.ClearLog(); }
    void AppendLog(const std::string &line) override { FInner.AppendLog(line); }
    void ProgressClear() override { FInner.ProgressClear(); }
    void ProgressStep() override { FInner.ProgressStep(); }
    void SetLineSpeed(std::uint32_t bitsPerSecond) override { FInner.SetLineSpeed(bitsPerSecond); }

    // One entry per exchange, in order; CpuTimes empty when left out.
    const std::vector<TClock::duration> &Latencies() const { return FLatencies; }
    const std::vector<std::chrono::nanoseconds> &CpuTimes() const { return FCpuTimes; }
    // From the start of the first exchange to the end of the last.
    TClock::duration Span() const { return FLast - FFirst; }
    // Answers other than "0" (the information query's answers are data).
    std::size_t NonZeroAnswers() const { return FNonZeroAnswers; }

private:
    TDeviceLine &FInner;
    TCpuPerExchange FCpu;
    std::vector<TClock::duration> FLatencies;
    std::vector<std::chrono::nanoseconds> FCpuTimes;
    TClock::time_point FFirst{};
    TClock::time_point FLast{};
    std::size_t FNonZeroAnswers = 0;
};
