/*
 * Checks the conversion between UTF-8 and Windows-1251 both ways, and what becomes of characters
 * the code page lacks.
 */
#include "protocol/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, RoundTripsRussianText)
{
    const std::string utf8 = "Ошибка : #003 Ёё №";
    const std::string bytes = Utf8ToCp1251(utf8);
    EXPECT_EQ(bytes, "\xCE\xF8\xE8\xE1\xEA\xE0 : #003 \xA8\xB8 \xB9");
    EXPECT_EQ(Cp1251ToUtf8(bytes), utf8);
}

TEST(Cp1251, EveryByteRoundTrips)
{
    // 0x98 has no character in Windows-1251, yet it must survive too.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << b;
    }
}

TEST(Cp1251, UnrepresentableCharacters)
{
    EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");  // a CJK character
    EXPECT_EQ(Utf8ToCp1251("\xFF"), "?");    // malformed
    // The strict form gives no value instead of '?'.
    EXPECT_FALSE(Utf8ToCp1251Strict("a\xE4\xB8\xAD").has_value());
    EXPECT_EQ(Utf8ToCp1251Strict("Да"), std::string("\xC4\xE0"));
}
