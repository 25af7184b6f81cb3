#pragma once
// Text made safe to show on a terminal or to keep in a log file: control
// characters become visible escapes, so a byte from the device or a name on
// the command line can neither move the cursor nor start a new line.
//   C0 controls and DEL  ->  \x1B
//   C1 controls          ->  \u0098
//   bytes that are not UTF-8  ->  \xFF
//   the backslash itself ->  \\  (so every escape reads back one way)

#include <string>
#include <string_view>

std::string EscapeForDisplay(std::string_view utf8);
