#pragma once
// Upper-case hex text conversions and the linear receive FIFO.
// Texts are 8-bit strings (Windows-1251 bytes); nothing here reports errors.

#include <cstdint>
#include <string>
#include <string_view>

// "00".."FF": always two digits, high nibble first.
std::string ByteToHex(std::uint8_t b);
// Four digits: high byte, then low byte.
std::string WordToHex(std::uint16_t w);
// Reads characters 1 and 2; "0"-"9" and "A"-"F" are digits, anything else
// (lower case included) counts as 0, and so does a character the text lacks.
std::uint8_t HexToByte(std::string_view text);
// Reads characters 1 to 4 by the same rule.
std::uint16_t HexToWord(std::string_view text);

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
