/*
 * Converts bytes and words to and from hex text; a word is handled as two bytes, high byte first,
 * and unusable or absent characters read as 0 instead of failing.
 */
#include "protocol/HexText.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Only "0"-"9" and "A"-"F" are digits; every other character counts as 0.
std::uint8_t DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

// A character the text does not have counts as 0, like a non-digit.
char CharAt(std::string_view text, std::size_t index)
{
    return index < text.size() ? text[index] : '0';
}

}  // namespace

std::string ByteToHex(std::uint8_t b)
{
    return {HexDigits[b >> 4], HexDigits[b & 0x0F]};
}

std::string WordToHex(std::uint16_t w)
{
    return ByteToHex(static_cast<std::uint8_t>(w >> 8)) + ByteToHex(static_cast<std::uint8_t>(w & 0xFF));
}

std::uint8_t HexToByte(std::string_view text)
{
    if (text.empty())
        return 0;
    // A lone "5" gives 0x50: the absent second character is the low digit.
    return static_cast<std::uint8_t>(DigitValue(CharAt(text, 0)) * 16 + DigitValue(CharAt(text, 1)));
}

std::uint16_t HexToWord(std::string_view text)
{
    if (text.empty())
        return 0;
    const std::uint8_t high = HexToByte(text.substr(0, 2));
    // The size test keeps substr from throwing on a one-character text. "904" gives 0x90 and 0x40,
    // so 0x9040.
    const std::uint8_t low = text.size() > 2 ? HexToByte(text.substr(2, 2)) : 0;
    return static_cast<std::uint16_t>(high * 256 + low);
}
