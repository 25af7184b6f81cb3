#pragma once
// The linear receive FIFO.

#include <cstdint>

// A linear byte FIFO: it starts again at index 0 only when read empty.
// Invariant: both counts 0, or 0 <= ReadPos < WriteCount <= FifoCapacity.
inline constexpr std::int32_t FifoCapacity = 1048577;

struct TByteFifo {
    std::uint8_t Buffer[FifoCapacity];
    std::int32_t WriteCount;
    std::int32_t ReadPos;
};

bool FifoHasRoom(const TByteFifo &fifo);
bool FifoHasData(const TByteFifo &fifo);
// Drops the byte without notice when the FIFO is full.
void FifoPush(TByteFifo &fifo, std::uint8_t b);
// Returns 0 and changes nothing when empty; rewinds both counts when read empty.
std::uint8_t FifoPop(TByteFifo &fifo);
// Sets every byte of Buffer; the counts are unchanged.
void FifoFill(TByteFifo &fifo, std::uint8_t value);
// Empties the FIFO; Buffer keeps its bytes.
void FifoClear(TByteFifo &fifo);
// Unread bytes, modulo 65,536.
std::uint16_t FifoCount(const TByteFifo &fifo);
