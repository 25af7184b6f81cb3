/*
 * Reduces the recorded exchanges of one line to rates, medians and percentiles. Latencies and CPU
 * times are sorted copies, from which Rank picks values that really occurred, without
 * interpolation.
 */
#include "bench/ExchangeFigures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Nearest rank of fraction in sorted, which is not empty.
template <typename T>
T Rank(const std::vector<T> &sorted, double fraction)
{
    const auto n = static_cast<double>(sorted.size());
    // For 10 values, 0.5 gives rank 5 and index 4, and 0.99 gives rank 10 and index 9. The lower
    // bound of 1 keeps a fraction of 0 from wrapping the unsigned index.
    const auto index = static_cast<std::size_t>(std::max(std::ceil(fraction * n), 1.0)) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double Milliseconds(TTimedLine::TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

TExchangeFigures FiguresOf(const TTimedLine &line)
{
    TExchangeFigures figures;
    auto latencies = line.Latencies();
    figures.Exchanges = latencies.size();
    // Rank needs at least one value, so a run without exchanges keeps its zeros.
    if (latencies.empty())
        return figures;
    std::sort(latencies.begin(), latencies.end());
    const auto rank = [&](double fraction) { return Rank(latencies, fraction); };
    figures.WallSeconds = Milliseconds(line.Span()) / 1000.0;
    if (figures.WallSeconds > 0)
        figures.ExchangesPerSecond = static_cast<double>(figures.Exchanges) / figures.WallSeconds;
    figures.MedianMs = Milliseconds(rank(0.5));
    figures.P99Ms = Milliseconds(rank(0.99));
    figures.MaxMs = Milliseconds(latencies.back());
    auto cpu = line.CpuTimes();
    // CPU times can be absent while latencies exist; both CPU figures then stay 0.
    if (!cpu.empty()) {
        std::sort(cpu.begin(), cpu.end());
        figures.CpuMedianUs = std::chrono::duration<double, std::micro>(Rank(cpu, 0.5)).count();
        figures.CpuP99Us = std::chrono::duration<double, std::micro>(Rank(cpu, 0.99)).count();
    }
    return figures;
}
