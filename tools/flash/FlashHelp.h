#pragma once
// The flasher's --help and --version texts (both go to stdout, exit 0).

#include <string>

std::string FlashHelpText();
std::string FlashVersionText();  // "korvana-flash 1.08"
// The line a usage error prints after its message.
std::string FlashUsageLine();
