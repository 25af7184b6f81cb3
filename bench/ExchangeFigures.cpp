#include "bench/ExchangeFigures.h"

#include <algorithm>
#include <cmath>

namespace {

double Milliseconds(TTimedLine::TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

TExchangeFigures FiguresOf(const TTimedLine &line)
{
    TExchangeFigures figures;
    auto latencies = line.Latencies();
    figures.Exchanges = latencies.size();
    if (latencies.empty())
        return figures;
    std::sort(latencies.begin(), latencies.end());
    const auto rank = [&](double fraction) {
        const auto n = static_cast<double>(latencies.size());
        const auto index = static_cast<std::size_t>(std::max(std::ceil(fraction * n), 1.0)) - 1;
        return latencies[std::min(index, latencies.size() - 1)];
    };
    figures.WallSeconds = Milliseconds(line.Span()) / 1000.0;
    if (figures.WallSeconds > 0)
        figures.ExchangesPerSecond = static_cast<double>(figures.Exchanges) / figures.WallSeconds;
    figures.MedianMs = Milliseconds(rank(0.5));
    figures.P99Ms = Milliseconds(rank(0.99));
    figures.MaxMs = Milliseconds(latencies.back());
    return figures;
}
