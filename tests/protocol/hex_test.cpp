/*
 * Checks that bytes and words are written as upper-case hex of fixed width, and that the readers
 * look at the first two or four characters only and take anything but an upper-case digit as 0.
 */
#include "protocol/HexText.h"

#include <gtest/gtest.h>

TEST(HexText, WritesUpperCaseWithLeadingZeros)
{
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(ByteToHex(0xAB), "AB");
    EXPECT_EQ(ByteToHex(0x0F), "0F");
    EXPECT_EQ(WordToHex(0x9049), "9049");
    EXPECT_EQ(WordToHex(0x000F), "000F");
    EXPECT_EQ(WordToHex(0xFFFF), "FFFF");
}

TEST(HexText, ReadersTakeOnlyUpperCaseDigits)
{
    struct TCase {
        std::string Text;
        int Byte;
        int Word;
    };
    // A character that is no digit still keeps its place: "fF" reads as 0 and F, giving 0x0F, and
    // "90 9" as 9, 0, 0, 9.
    const TCase cases[] = {
        {"9049", 0x90, 0x9049},
        {"9049H05", 0x90, 0x9049},  // only the first four characters count
        {"FF", 0xFF, 0xFF00},
        {"ff", 0x00, 0x0000},  // lower case is no digit
        {"fF", 0x0F, 0x0F00},
        {"G5", 0x05, 0x0500},
        {"5G", 0x50, 0x5000},
        {std::string("90 9"), 0x90, 0x9009},
        {"", 0x00, 0x0000},
        // A character the text lacks counts as 0.
        {"9", 0x90, 0x9000},
        {"904", 0x90, 0x9040},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HexToByte(c.Text), c.Byte) << '"' << c.Text << '"';
        EXPECT_EQ(HexToWord(c.Text), c.Word) << '"' << c.Text << '"';
    }
}

TEST(HexText, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(HexToByte(ByteToHex(static_cast<std::uint8_t>(b))), b);
}
