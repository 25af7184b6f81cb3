#pragma once
// A command line as the operator types it: four hex digits of device address,
// one command character, then pairs of hex digits of data (9049H05).

#include <cstdint>
#include <string>
#include <string_view>

struct TLPacket;

struct TCommandLine {
    std::uint16_t Address = 0;
    std::uint8_t Command = 0;  // 0 when the line has fewer than five characters
    std::string Data;          // one byte per complete pair of digits
};

// Reads at most 255 data characters (6..260); a last unpaired digit is ignored
// and a character that is not an upper-case hex digit counts as 0.
TCommandLine ParseCommandLine(std::string_view line);

// The bytes one request puts on the line: the frame prefix (the longer one
// behind a commutator), then the packet the line's address, command and data
// make. The packet is built in `packet` (the terminal builds into SendPacket),
// which keeps its earlier bytes where the encoder does not write.
std::string FramedRequest(TLPacket &packet, std::string_view line, bool commutator);
