/*
 * Computes the one-byte checksum that the encoder writes and the receiver compares against.
 */
#include "protocol/WireFormat.h"

std::uint8_t PacketChecksum(std::span<const std::uint8_t> bytesAfterChecksum)
{
    unsigned sum = 0;
    for (const std::uint8_t b : bytesAfterChecksum)
        sum += b;
    const auto s = static_cast<std::uint8_t>(sum & 0xFF);
    // Sums of 256 and 257 both give 1.
    return s == FrameStart ? 1 : s;
}
