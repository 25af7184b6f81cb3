#pragma once
// Upper-case hex text conversions.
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
