#pragma once
// What the bytes on the line mean, for every end of it (the terminal, the
// device simulator, the benchmark's bare client and the test clients): the
// frame prefixes, the bits of the command and length bytes, and the checksum.

#include <cstdint>
#include <span>
#include <string_view>

// 0x00 starts a packet; the encoder keeps every byte it computes non-zero.
inline constexpr std::uint8_t FrameStart = 0x00;
// What goes before every request: the frame-start byte alone, or, behind a
// commutator (the terminal's "UC" box), 00 FF FF 00.
inline constexpr std::string_view FramePrefix{"\0", 1};
inline constexpr std::string_view CommutatorPrefix{"\0\xFF\xFF\0", 4};

constexpr std::string_view RequestPrefix(bool commutator)
{
    return commutator ? CommutatorPrefix : FramePrefix;
}

// Packet sizes: a short packet is checksum, address high and low, command;
// a long one adds a length byte, 1..16 data bytes and one or two mask bytes.
inline constexpr int ShortPacketLength = 4;
inline constexpr int MaxPacketLength = 23;
inline constexpr int MaxDataBytes = 16;
// Where the command byte stands in a packet record's Bytes (numbered from 1
// as on the wire: checksum, address high, address low, command).
inline constexpr int CommandBytePos = 4;

// Command byte: bit 0x20 makes a short packet. The encoder looks at this bit
// alone; the receiver takes a command with bit 7 set for a long packet.
inline constexpr std::uint8_t ShortCommandBit = 0x20;
// Bit 7: every data byte and the length byte go out with it set.
inline constexpr std::uint8_t HighBit = 0x80;
// Length byte: bits 3..0 are the data count minus 1, so bit 3 means a second
// mask byte; bits 6 and 5 say mask byte 1 or 2 was 0x00 and went out as 0xFF.
inline constexpr std::uint8_t DataCountBits = 0x0F;
inline constexpr std::uint8_t SecondMaskBit = 0x08;
inline constexpr std::uint8_t Mask1Substituted = 0x40;
inline constexpr std::uint8_t Mask2Substituted = 0x20;
inline constexpr std::uint8_t SubstitutedMask = 0xFF;

// The checksum of a packet from the bytes behind its checksum byte: their sum
// modulo 256, with 0 sent as 1 so that it never reads as a frame start.
std::uint8_t PacketChecksum(std::span<const std::uint8_t> bytesAfterChecksum);
