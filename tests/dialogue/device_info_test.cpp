/*
 * Runs the identity query GetInfoDevice against a scripted line and compares the requests it sends
 * and the log it writes. The answer to "G07" is the key, and the answers to "G01" to "G05" are
 * texts XORed with it, so the tests scramble plain texts the same way and expect the plain ones
 * back behind their labels. Sixteen bytes is the limit for key and item alike, and bytes such as
 * 0x00 and 0x98 must come through unchanged.
 */
#include "dialogue/DeviceInfo.h"

#include "FakeDeviceLine.h"
#include "protocol/Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (const int c : codes)
        s += static_cast<char>(c);
    return s;
}

// XOR undoes itself, so the same step scrambles and unscrambles. The key repeats when the text is
// longer, and it must not be empty, since its size is the divisor.
std::string Scramble(const std::string &plain, const std::string &key)
{
    std::string s = plain;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(static_cast<unsigned char>(s[i])
                                 ^ static_cast<unsigned char>(key[i % key.size()]));
    return s;
}

const std::string Frame = "=============";
const std::vector<std::string> Labels = {Utf8ToCp1251("Наименование : "), Utf8ToCp1251("Производитель : "),
                                         Utf8ToCp1251("Дата : "), Utf8ToCp1251("Пр. партия : "),
                                         Utf8ToCp1251("Серийный № : ")};

// Items are matched to labels by position, so the caller must pass at least five; a shorter list
// would be read past its end.
std::vector<std::string> ExpectedLines(const std::vector<std::string> &items)
{
    std::vector<std::string> lines{Frame};
    for (std::size_t i = 0; i < Labels.size(); ++i)
        lines.push_back(Labels[i] + items[i]);
    lines.push_back(Frame);
    return lines;
}

// Key bytes with bit 7 set, 0x98 (unassigned in Windows-1251) among them.
const std::string HighKey =
    Bytes({0x98, 0xFF, 0x80, 0x81, 0x3F, 0x01, 0xC0, 0x7F, 0xAA, 0x55, 0xE9, 0x10, 0xFE, 0x98, 0x20, 0xB9});

}  // namespace

TEST(DeviceInfo, RequestsInOrderAndUnscramblesEachItem)
{
    const std::string name = "KRV-220 MODULE 7";                  // 16 characters
    const std::string maker = Utf8ToCp1251("ЗАО Корвана-Юг №1");  // Cyrillic: bytes with bit 7
    const std::string date = "01.02";                             // short
    // The first two bytes equal those of HighKey, so this item goes out as 0x00 0x00 0xB4 0xB3:
    // zero bytes in an answer must not cut it short.
    const std::string serial = Bytes({0x98, 0xFF, '4', '2'});
    ASSERT_EQ(maker.size(), 17u);
    const std::string makerShown = maker.substr(0, 16);  // an answer text holds 16 at most

    TFakeDeviceLine line({{"G07", 0, HighKey},
                          {"G01", 0, Scramble(name, HighKey)},
                          {"G02", 0, Scramble(makerShown, HighKey)},
                          {"G03", 0, Scramble(date, HighKey)},
                          {"G04", 0, HighKey},  // equal to the key: unscrambles to NULs
                          {"G05", 0, Scramble(serial, HighKey)},
                          {"G06", 0, "ignored"}});
    GetInfoDevice(line);

    EXPECT_EQ(line.Exchanges(), (std::vector<std::string>{"G07", "G01", "G02", "G03", "G04", "G05", "G06"}));
    EXPECT_EQ(line.LogLines(), ExpectedLines({name, makerShown, date, std::string(16, '\0'), serial}));
}

TEST(DeviceInfo, SilentDeviceStillWritesFramingAndLabels)
{
    TFakeDeviceLine line({{"G", 0, "??"}});
    GetInfoDevice(line);
    // "??" under a key that starts with "??" gives two NULs; the window shows the label alone.
    const std::string twoNuls(2, '\0');
    EXPECT_EQ(line.LogLines(), ExpectedLines({twoNuls, twoNuls, twoNuls, twoNuls, twoNuls}));
    EXPECT_EQ(line.Count(TCallKind::Exchange), 7u);
}

TEST(DeviceInfo, ShortKeyLeavesTheItemTailAsItCame)
{
    // Key bytes past a short "G07" answer are 0x00, so they change nothing.
    const std::string key = Bytes({0x98, 0xC0, 0x01});
    const std::string tail = Bytes({0xE0, 'x', 0x98});
    // Only the first three bytes are scrambled: 0x41 ^ 0x98 = 0xD9 for the 'A', while the tail
    // goes out plain.
    const std::string item = Scramble("ABC", key) + tail;
    TFakeDeviceLine line({{"G07", 0, key}, {"G0", 0, item}});
    GetInfoDevice(line);
    const std::string shown = "ABC" + tail;
    EXPECT_EQ(line.LogLines(), ExpectedLines({shown, shown, shown, shown, shown}));
}

TEST(DeviceInfo, OverlongAnswerIsCutToSixteenCharacters)
{
    TFakeDeviceLine line(
        {{"G07", 0, std::string(20, '\x01')}, {"G0", 0, std::string(20, '@') /* 'A' ^ 0x01 */}});
    GetInfoDevice(line);
    // Cutting the key alone would leave "@@@@" after the sixteen 'A's, and cutting nothing would
    // give twenty.
    const std::string shown(16, 'A');
    EXPECT_EQ(line.LogLines(), ExpectedLines({shown, shown, shown, shown, shown}));
}
