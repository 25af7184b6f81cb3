#include "cli/Utf8Scan.h"

#include <cstdint>

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

TUtf8Step ScanUtf8(std::string_view text, std::size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80)
        return {lead, 1, true};

    std::size_t length = 0;
    char32_t value = 0;
    // The range of the second byte, which rules out overlong forms,
    // surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {0, 1, false};  // a continuation byte, C0, C1 or F5..FF
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (position + i >= text.size())
            return {0, i, false};  // cut short: the part there is one broken character
        const auto byte = static_cast<unsigned char>(text[position + i]);
        const bool inRange = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
        if (!inRange)
            return {0, i, false};
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}
