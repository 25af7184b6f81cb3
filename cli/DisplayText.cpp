/*
 * Walks the text one UTF-8 step at a time, copying well-formed printable characters unchanged and
 * writing controls, broken bytes and the backslash as ASCII escapes.
 */
#include "cli/DisplayText.h"

#include "cli/Utf8Scan.h"

#include <cstdio>

namespace {

void AppendEscape(std::string &out, const char *format, unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

std::string EscapeForDisplay(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const TUtf8Step step = ScanUtf8(utf8, i);
        if (!step.Valid) {
            // One escape per byte: a text ending in E2 82 ends in \xE2\x82.
            for (std::size_t k = 0; k < step.Length; ++k)
                AppendEscape(out, "\\x%02X", static_cast<unsigned char>(utf8[i + k]));
        } else if (step.CodePoint < 0x20 || step.CodePoint == 0x7F) {
            AppendEscape(out, "\\x%02X", static_cast<unsigned>(step.CodePoint));
        } else if (step.CodePoint >= 0x80 && step.CodePoint <= 0x9F) {
            AppendEscape(out, "\\u%04X", static_cast<unsigned>(step.CodePoint));
        } else if (step.CodePoint == '\\') {
            out += "\\\\";
        } else {
            out.append(utf8.substr(i, step.Length));
        }
        i += step.Length;
    }
    return out;
}
