/*
 * Schedules when bytes cross the line and when a reader gets them. Book turns a byte count into a
 * TWireRun, and the two chunk functions split the bytes by that run's times, so they need a run
 * booked for the same bytes.
 */
#include "sim/LinePacer.h"

#include <algorithm>

namespace {

constexpr std::int64_t BitsPerByte = 10;
constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
// A port left at B0 (or anything absurdly slow) still moves on.
constexpr std::uint32_t SlowestSpeed = 50;

}  // namespace

TLinePacer::TClock::duration TLinePacer::BytesTime(std::size_t count, std::uint32_t bitsPerSecond)
{
    if (bitsPerSecond == 0 || count == 0)
        return TClock::duration::zero();
    const std::int64_t speed = std::max(bitsPerSecond, SlowestSpeed);
    // From the whole count, so long runs do not gather rounding errors.
    const std::int64_t bits = static_cast<std::int64_t>(count) * BitsPerByte;
    // Eight bytes at 9600 bit/s are 80 bits, or 8,333,333 ns.
    return std::chrono::duration_cast<TClock::duration>(
        std::chrono::nanoseconds(bits * NanosecondsPerSecond / speed));
}

TLineClock::time_point TWireRun::EndOf(std::size_t index) const
{
    // The clamp to Count makes an index past the run return its end.
    return Start + TLinePacer::BytesTime(std::min(index + 1, Count), BitsPerSecond);
}

TLineClock::time_point TWireRun::End() const
{
    return Start + TLinePacer::BytesTime(Count, BitsPerSecond);
}

TWireRun TLinePacer::Book(std::size_t count, TClock::time_point earliest, std::uint32_t bitsPerSecond)
{
    if (!FPaced)
        return TWireRun{earliest, count, 0};
    // Raising the speed to at least 50 keeps a paced run from carrying 0, which would read as
    // unpaced.
    const TWireRun run{std::max(earliest, FFree), count, std::max(bitsPerSecond, SlowestSpeed)};
    FFree = run.End();
    return run;
}

std::vector<TDeliveryChunk> ChunksAsDelivered(std::string_view bytes, const TWireRun &run)
{
    std::vector<TDeliveryChunk> chunks;
    if (bytes.empty())
        return chunks;
    if (run.BitsPerSecond == 0) {
        chunks.push_back({run.Start, std::string(bytes)});
        return chunks;
    }
    // Twenty bytes give chunks of 8, 8 and 4, each due when its last byte is in.
    for (std::size_t first = 0; first < bytes.size(); first += UartTriggerBytes) {
        const std::size_t size = std::min(UartTriggerBytes, bytes.size() - first);
        chunks.push_back({run.EndOf(first + size - 1), std::string(bytes.substr(first, size))});
    }
    return chunks;
}

std::vector<TDeliveryChunk> ChunksThroughAdapter(std::string_view bytes, const TWireRun &run,
                                                 std::chrono::milliseconds latency)
{
    std::vector<TDeliveryChunk> chunks;
    if (bytes.empty())
        return chunks;
    // A period of at least 1 ms makes due advance, so the loop below ends.
    const auto period = std::max<TLineClock::duration>(latency, std::chrono::milliseconds(1));
    // At 9600 bit/s and 16 ms, the first byte ends at 1.04 ms and the timer at 17.04 ms, so 16
    // bytes go out first.
    TLineClock::time_point due = run.EndOf(0) + period;
    std::size_t first = 0;
    while (first < bytes.size()) {
        std::size_t end = first;
        while (end < bytes.size() && run.EndOf(end) <= due)
            ++end;
        if (end > first) {
            chunks.push_back({due, std::string(bytes.substr(first, end - first))});
            first = end;
        }
        due += period;
    }
    return chunks;
}
