#pragma once
// Release notes as lines, the way the status log shows them.

#include <string>
#include <string_view>
#include <vector>

// Splits at CR LF, a lone CR or a lone LF. A line break at the very end adds
// no empty line; any other byte, 0x00 included, stays in its line.
std::vector<std::string> SplitNoteLines(std::string_view text);
