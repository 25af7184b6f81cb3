#pragma once
// Puts an answer on the wire: frame-start byte, then the packet.

#include "protocol/LPACKET.h"

#include <cstdint>
#include <memory>
#include <string>

inline constexpr std::uint16_t DefaultAnswerAddress = 0x0901;

class TAnswerEncoder {
public:
    TAnswerEncoder();

    // The answer from `from` to a request with `command`, carrying `data`
    // (1..16 bytes; longer data are cut, empty data become one 0x00 byte).
    //
    // Every answer is a long packet. The tool's receiver takes a command byte
    // with bit 0x20 set and bit 7 clear for a 4-byte short packet, so a
    // lower-case command is answered with bit 7 set on its command byte
    // (0xEA for "j"); the receiver clears bit 7 again when it decodes.
    // With `badChecksum` the checksum byte is off by one (and still not 0x00).
    std::string Encode(std::uint16_t from, std::uint8_t command, const std::string &data, bool badChecksum);
    // A short packet (4 bytes, no data) from `from`, behind its frame start:
    // other traffic on the line, such as another device's.
    std::string EncodeShort(std::uint16_t from, std::uint8_t command);

private:
    std::unique_ptr<TLPacket> FPacket;  // ~1 MiB because of its FIFO
};
