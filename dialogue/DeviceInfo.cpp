#include "dialogue/DeviceInfo.h"

#include "dialogue/DialogueTexts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// An answer text holds at most 16 characters, and so does the key.
constexpr std::size_t KeyLength = 16;
using TIdentityKey = std::array<std::uint8_t, KeyLength>;

// Key byte i is character i of the "G07" answer. A shorter answer leaves the
// rest at 0x00, so the tail of a longer item passes through unchanged.
TIdentityKey KeyFromAnswer(std::string_view answer)
{
    TIdentityKey key{};
    const std::size_t count = std::min(answer.size(), KeyLength);
    for (std::size_t i = 0; i < count; ++i)
        key[i] = static_cast<std::uint8_t>(answer[i]);
    return key;
}

// Byte-wise XOR with the key; the text keeps its length (up to 16).
std::string Unscramble(std::string_view item, const TIdentityKey &key)
{
    std::string text(item.substr(0, KeyLength));
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ key[i]);
    return text;
}

struct TIdentityItem {
    const char *Request;
    std::string_view Label;
};

constexpr std::array<TIdentityItem, 5> IdentityItems{{
    {"G01", dialogue_text::LabelName},
    {"G02", dialogue_text::LabelManufacturer},
    {"G03", dialogue_text::LabelDate},
    {"G04", dialogue_text::LabelBatch},
    {"G05", dialogue_text::LabelSerial},
}};

}  // namespace

void GetInfoDevice(TDeviceLine &line)
{
    line.AppendLog(std::string(dialogue_text::Frame));
    const TIdentityKey key = KeyFromAnswer(line.Exchange("G07"));
    std::array<std::string, IdentityItems.size()> items;
    for (std::size_t i = 0; i < IdentityItems.size(); ++i) {
        items[i] = Unscramble(line.Exchange(IdentityItems[i].Request), key);
        line.AppendLog(std::string(IdentityItems[i].Label) + items[i]);
    }
    line.IdentityRead(items);
    line.Exchange("G06");  // asked for, never shown
    line.AppendLog(std::string(dialogue_text::Frame));
}
