/*
 * Formats the flasher's text and hex trace lines, both led by the escaped port.
 */
#include "tools/flash/LogLine.h"

#include "cli/DisplayText.h"
#include "protocol/Cp1251.h"

std::string DeviceLogLine(std::string_view port, std::string_view cp1251Line)
{
    // Without a NUL, find gives npos and the whole line is kept.
    const std::string_view shown = cp1251Line.substr(0, cp1251Line.find('\0'));
    return EscapeForDisplay(port) + ": " + EscapeForDisplay(Cp1251ToUtf8(shown));
}

std::string TraceLine(std::string_view port, bool sent, std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string line = EscapeForDisplay(port) + (sent ? ": sent" : ": received");
    line.reserve(line.size() + 3 * bytes.size());
    for (const char c : bytes) {
        // A negative char would index outside Digits; as unsigned, 0x9A gives 9, then A.
        const auto byte = static_cast<unsigned char>(c);
        line += ' ';
        line += Digits[byte >> 4];
        line += Digits[byte & 0x0F];
    }
    return line;
}
