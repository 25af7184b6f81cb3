#include "tools/flash/LogLine.h"

#include "cli/DisplayText.h"
#include "protocol/Cp1251.h"

std::string DeviceLogLine(std::string_view port, std::string_view cp1251Line)
{
    const std::string_view shown = cp1251Line.substr(0, cp1251Line.find('\0'));
    return EscapeForDisplay(port) + ": " + EscapeForDisplay(Cp1251ToUtf8(shown));
}
