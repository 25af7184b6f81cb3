#pragma once
// The window's log lines, as the flasher prints and files them: prefixed by
// the port, cut at the first NUL as the window's log cuts them, converted
// from Windows-1251 to UTF-8, with control characters escaped.

#include <string>
#include <string_view>

// "COM1: Обновление ..." from the port as given and a Windows-1251 log line.
std::string DeviceLogLine(std::string_view port, std::string_view cp1251Line);
