#include "protocol/AnswerText.h"

namespace {
// CharText is checksum, address high and low, command, length byte, data.
constexpr std::size_t DataPos = 5;
constexpr std::size_t MaxAnswerLength = 16;
}  // namespace

std::string AnswerText(std::string_view charText)
{
    const std::string_view held = charText.substr(0, charText.find('\0'));
    if (held.size() <= DataPos)
        return {};
    return std::string(held.substr(DataPos, MaxAnswerLength));
}
