#pragma once
// The line's timing. A byte takes 10 bit times (start, 8 data, stop) at the
// speed the port has when it is booked, and each direction is one wire on
// which bytes follow each other and never overlap. Every time comes from this
// schedule, never from when the simulator happened to wake: a request's end is
// where its bytes' run ends, and its answer's bytes start there (or once the
// answer before them has gone). Unpaced, the wire takes no time at all.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TLineClock = std::chrono::steady_clock;

// Bytes booked on the wire together, back to back.
struct TWireRun {
    TLineClock::time_point Start;
    std::size_t Count = 0;
    std::uint32_t BitsPerSecond = 0;  // 0: the wire takes no time

    // When byte `index` (from 0) has been received whole.
    TLineClock::time_point EndOf(std::size_t index) const;
    TLineClock::time_point End() const;
};

class TLinePacer {
public:
    using TClock = TLineClock;

    explicit TLinePacer(bool paced) : FPaced(paced) {}

    // Books count bytes that start at `earliest`, or when the bytes booked
    // before them have ended, whichever is later.
    TWireRun Book(std::size_t count, TClock::time_point earliest, std::uint32_t bitsPerSecond);
    bool Paced() const { return FPaced; }

    // The time count bytes take at this speed, to the nanosecond.
    static TClock::duration BytesTime(std::size_t count, std::uint32_t bitsPerSecond);

private:
    bool FPaced;
    TClock::time_point FFree{};  // when the last booked byte ends
};

// Bytes the reader gets with one read, and when they are there.
struct TDeliveryChunk {
    TLineClock::time_point Due;
    std::string Bytes;
};

// A UART driver hands received bytes on each time its receive FIFO reaches
// the trigger level, and the rest as soon as the last byte is in; so a reader
// gets an answer in a few reads, not one per byte. Unpaced, in one piece.
inline constexpr std::size_t UartTriggerBytes = 8;  // the 16550A's, as Linux sets it
std::vector<TDeliveryChunk> ChunksAsDelivered(std::string_view bytes, const TWireRun &run);

// A USB adapter between the line and the reader: it hands over what it has
// received each time its latency timer runs out, the timer starting with the
// first byte of an answer; so an answer of a few bytes comes latency after
// its first byte, in one read.
std::vector<TDeliveryChunk> ChunksThroughAdapter(std::string_view bytes, const TWireRun &run,
                                                 std::chrono::milliseconds latency);
