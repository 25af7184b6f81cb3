#pragma once
// The window's log lines, as the flasher prints and files them: prefixed by
// the port, cut at the first NUL as the window's log cuts them, converted
// from Windows-1251 to UTF-8, with control characters escaped.

#include <string>
#include <string_view>

// "COM1: Обновление ..." from the port as given and a Windows-1251 log line.
std::string DeviceLogLine(std::string_view port, std::string_view cp1251Line);

// A line of --trace: the bytes that went over the line, in hex, e.g.
// "COM1: sent 00 90 49 6A ..." or "COM1: received 00 09 01 ...".
std::string TraceLine(std::string_view port, bool sent, std::string_view bytes);
