#pragma once
// Holds bytes back so that each one takes as long as it would on a real line:
// 10 bit times (start, 8 data, stop) at the speed the port has at that moment.
// Unpaced, every byte is due at once.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class LinePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinePacer(bool paced) : m_paced(paced) {}

    // Bytes start on the line when it is free: right away, or once the byte
    // before them has gone.
    void Push(std::string_view bytes, Clock::time_point now, std::uint32_t bitsPerSecond);
    // Bytes whose transmission has ended by `now`, in order.
    std::string TakeDue(Clock::time_point now, std::uint32_t bitsPerSecond);
    // When the next byte is due; nothing when no byte waits.
    std::optional<Clock::time_point> NextDue() const;
    bool Empty() const { return m_bytes.empty(); }

    static Clock::duration ByteTime(std::uint32_t bitsPerSecond);

private:
    bool m_paced;
    std::deque<char> m_bytes;
    Clock::time_point m_nextDue{};
    Clock::time_point m_lineFree{};  // when the last byte taken finished
};
