#pragma once
// A command line as the operator types it: four hex digits of device address,
// one command character, then pairs of hex digits of data (9049H05).

#include <cstdint>
#include <string>
#include <string_view>

struct TCommandLine {
    std::uint16_t Address = 0;
    std::uint8_t Command = 0;  // 0 when the line has fewer than five characters
    std::string Data;          // one byte per complete pair of digits
};

// Reads at most 255 data characters (6..260); a last unpaired digit is ignored
// and a character that is not an upper-case hex digit counts as 0.
TCommandLine ParseCommandLine(std::string_view line);
