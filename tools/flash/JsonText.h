#pragma once
// The pieces of JSON text the flasher writes: strings and numbers.

#include <optional>
#include <string>
#include <string_view>

// A JSON string literal, quotes included. Quote, backslash and control
// characters are escaped; bytes that are not UTF-8 (a device path may hold
// any bytes) become U+FFFD, so the text is always valid JSON.
std::string JsonString(std::string_view utf8);

// A number with this many decimals; null when there is no value or it is not finite.
std::string JsonNumber(std::optional<double> value, int decimals);
