#include "sim/LinePacer.h"

#include <algorithm>

namespace {

constexpr std::uint32_t BitsPerByte = 10;
// A port left at B0 (or anything absurdly slow) still moves on.
constexpr std::uint32_t SlowestSpeed = 50;

} // namespace

LinePacer::Clock::duration LinePacer::ByteTime(std::uint32_t bitsPerSecond)
{
    const std::uint32_t speed = std::max(bitsPerSecond, SlowestSpeed);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        static_cast<std::int64_t>(BitsPerByte) * 1'000'000'000 / speed));
}

void LinePacer::Push(std::string_view bytes, Clock::time_point now, std::uint32_t bitsPerSecond)
{
    if (bytes.empty())
        return;
    if (m_bytes.empty())
        m_nextDue = std::max(now, m_lineFree) + ByteTime(bitsPerSecond);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::string LinePacer::TakeDue(Clock::time_point now, std::uint32_t bitsPerSecond)
{
    std::string due;
    if (!m_paced) {
        due.assign(m_bytes.begin(), m_bytes.end());
        m_bytes.clear();
        return due;
    }
    while (!m_bytes.empty() && m_nextDue <= now) {
        due.push_back(m_bytes.front());
        m_bytes.pop_front();
        m_lineFree = m_nextDue;
        m_nextDue += ByteTime(bitsPerSecond);
    }
    return due;
}

std::optional<LinePacer::Clock::time_point> LinePacer::NextDue() const
{
    if (m_bytes.empty())
        return std::nullopt;
    return m_paced ? m_nextDue : Clock::time_point::min();
}
