#pragma once
// Windows-1251, the code page of every 8-bit text of the device and the
// package, converted to and from UTF-8 only where a text is shown or typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every byte maps to one character; the one unassigned byte, 0x98, maps to U+0098.
std::string Cp1251ToUtf8(std::string_view bytes);
char32_t Cp1251ToUnicode(std::uint8_t byte);

// Characters Windows-1251 cannot hold become '?'; malformed UTF-8 too.
std::string Utf8ToCp1251(std::string_view utf8);
// The same, but nothing when a character cannot be held.
std::optional<std::string> Utf8ToCp1251Strict(std::string_view utf8);
