/*
 * Builds JSON string literals and numbers as text. Strings are walked one scanned UTF-8 step at a
 * time, each step escaped, replaced or copied whole; numbers without a finite value, or too long
 * to write, become null.
 */
#include "tools/flash/JsonText.h"

#include "cli/Utf8Scan.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Step step = ScanUtf8(utf8, i);
        // Each invalid step yields one replacement character, and the scan then moves on by that
        // step's length.
        if (!step.Valid) {
            out += ReplacementCharacter;
        } else {
            switch (step.CodePoint) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Valid JSON as they are, but line ends to JavaScript.
            case 0x2028: out += "\\u2028"; break;
            case 0x2029: out += "\\u2029"; break;
            default:
                if (step.CodePoint < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(step.CodePoint));
                    out += escape;
                } else {
                    out.append(utf8.substr(i, step.Length));
                }
            }
        }
        i += step.Length;
    }
    out += '"';
    return out;
}

std::string JsonNumber(std::optional<double> value, int decimals)
{
    if (!value || !std::isfinite(*value))
        return "null";
    // to_chars ignores the locale, so the decimal separator stays a point: 12.34 with one decimal
    // gives 12.3.
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge value such as 1e300 overruns the 64 characters and ends here.
    if (error != std::errc())
        return "null";
    return std::string(text, end);
}
