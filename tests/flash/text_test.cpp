// Text the flasher shows, files and writes as JSON.

#include "cli/DisplayText.h"
#include "cli/Utf8Scan.h"
#include "dialogue/DialogueTexts.h"
#include "protocol/Cp1251.h"
#include "tools/flash/JournalStream.h"
#include "tools/flash/JsonText.h"
#include "tools/flash/LogLine.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace {

// What an independent JSON parser reads back from a string literal.
std::optional<QString> ParsedBack(const std::string &literal)
{
    QJsonParseError error{};
    // The literal is wrapped in brackets because Qt's parser expects an array or object as the
    // document, not a bare string.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + literal + "]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array().at(0).toString();
}

TEST(JsonString, ValidTextReadsBackExactly)
{
    // The texts holding control bytes are given with their length: "nul \0 inside" is 4 + 1 + 7 =
    // 12 bytes, and without the count the string would end at the NUL.
    const std::string texts[] = {
        "",
        "/dev/ttyUSB0",
        "quote \" and backslash \\ and slash /",
        "\b\f\n\r\t",
        std::string("\x01\x1F\x7F", 3),
        std::string("nul \0 inside", 12),
        "Обновление завершено.",
        "emoji \xF0\x9F\x98\x80 and U+10FFFF \xF4\x8F\xBF\xBF",
        "line separators \xE2\x80\xA8 \xE2\x80\xA9",
    };
    for (const std::string &text : texts) {
        const std::string literal = JsonString(text);
        const auto back = ParsedBack(literal);
        ASSERT_TRUE(back) << literal;
        EXPECT_EQ(back->toStdString(), text) << literal;
        // No raw control character is left in the literal.
        for (const char c : literal)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << literal;
    }
    // Reading back accepts any legal spelling, so this line pins the exact one: the short escape
    // for a newline, four hex digits for 0x01.
    EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

TEST(JsonString, BytesThatAreNotUtf8BecomeReplacementCharacters)
{
    struct TBrokenCase {
        std::string Bytes;
        std::string Expected;  // as read back, in UTF-8
    };
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // Each broken part gives one U+FFFD, and a part is the longest start of a possible character.
    // E2 82 could still become one, so it counts once; 80 can never follow E0, so E0 80 80 falls
    // into three parts. The first text is joined from two literals because "\xFFb" would read the
    // b as another hex digit.
    const TBrokenCase cases[] = {
        {std::string("a\xFF") + "b", "a" + r + "b"},
        {"\x80", r},                          // a stray continuation byte
        {"\xC0\x80", r + r},                  // an overlong NUL
        {"\xE0\x80\x80", r + r + r},          // an overlong form
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
        {"\xE2\x82", r},                      // cut short at the end
        {"\xE2\x82x", r + "x"},               // cut short by another character
        {"\xF0\x9F\x98", r},
    };
    for (const TBrokenCase &c : cases) {
        const auto back = ParsedBack(JsonString(c.Bytes));
        ASSERT_TRUE(back) << testing::PrintToString(c.Bytes);
        EXPECT_EQ(back->toStdString(), c.Expected) << testing::PrintToString(c.Bytes);
    }
}

TEST(JsonNumber, FixedDecimalsAndNullWithoutAValue)
{
    EXPECT_EQ(JsonNumber(45.0124, 3), "45.012");
    EXPECT_EQ(JsonNumber(2729.87, 1), "2729.9");
    EXPECT_EQ(JsonNumber(0.0, 3), "0.000");
    EXPECT_EQ(JsonNumber(std::nullopt, 3), "null");
    // JSON has no way to write infinity or NaN, so both take the same null as a missing value.
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity(), 1), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN(), 1), "null");
}

TEST(Utf8Scan, TellsCharactersFromBrokenParts)
{
    const std::string text = "a\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    std::vector<std::pair<std::size_t, bool>> steps;
    // The walk moves on by Length alone, so a broken part must also report at least one byte or
    // the loop would not end.
    for (std::size_t i = 0; i < text.size();) {
        const TUtf8Step step = ScanUtf8(text, i);
        steps.emplace_back(step.Length, step.Valid);
        i += step.Length;
    }
    EXPECT_EQ(steps, (std::vector<std::pair<std::size_t, bool>>{
                         {1, true}, {2, true}, {3, true}, {4, true}, {1, false}}));
    // E2 82 AC carries the bits 2, 02 and 2C: 0x2000 + 0x80 + 0x2C = 0x20AC.
    EXPECT_EQ(ScanUtf8("\xE2\x82\xAC", 0).CodePoint, U'\u20AC');
}

TEST(EscapeForDisplay, ControlsBecomeVisible)
{
    struct TEscapeCase {
        std::string Text;
        std::string Shown;
    };
    const TEscapeCase cases[] = {
        {"plain /dev/ttyUSB0", "plain /dev/ttyUSB0"},
        {"\x1B[2J", "\\x1B[2J"},
        {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        {"del \x7F", "del \\x7F"},
        {"c1 \xC2\x98 \xC2\x85", "c1 \\u0098 \\u0085"},
        {"back\\slash", "back\\\\slash"},
        {"bad \xFF\xFE", "bad \\xFF\\xFE"},
        {"Наименование : Корвана", "Наименование : Корвана"},
    };
    for (const TEscapeCase &c : cases)
        EXPECT_EQ(EscapeForDisplay(c.Text), c.Shown) << testing::PrintToString(c.Text);
}

TEST(DeviceLogLine, TheWindowsTextPrefixedByThePort)
{
    struct TLogCase {
        std::string Port;
        std::string Cp1251;
        std::string Line;
    };
    // The device's text goes in as Windows-1251 and the line comes out as UTF-8: CA EE F0 becomes
    // "Кор". The port name is escaped as well, so a newline in it cannot start a second log line.
    const TLogCase cases[] = {
        {"COM1", std::string(dialogue_text::UpdateDone), "COM1: Обновление завершено."},
        {"/dev/ttyUSB0", std::string(dialogue_text::Error003), "/dev/ttyUSB0: Ошибка : #003"},
        {"/dev/ttyUSB0", std::string(dialogue_text::LabelSerial) + "0001", "/dev/ttyUSB0: Серийный № : 0001"},
        // Cut at the first NUL, as the window's log cuts it.
        {"COM2", std::string("\xCA\xEE\xF0\0tail", 8), "COM2: Кор"},
        {"COM2", std::string("\0everything", 11), "COM2: "},
        // A device's control bytes are shown, not obeyed; 0x98 is Windows-1251's one unassigned byte.
        {"COM2", "name\x1B]0;x\x07\x98\r\n", "COM2: name\\x1B]0;x\\x07\\u0098\\x0D\\x0A"},
        {"/dev/evil\nport", "ok", "/dev/evil\\x0Aport: ok"},
    };
    for (const TLogCase &c : cases)
        EXPECT_EQ(DeviceLogLine(c.Port, c.Cp1251), c.Line) << testing::PrintToString(c.Cp1251);
}

TEST(DeviceLogLine, EveryWindows1251ByteComesOutAsValidUtf8)
{
    // Starts at 1 because a NUL would cut the text there; byte b therefore sits at index b - 1,
    // which the search for the letters below relies on.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string line = DeviceLogLine("COM1", all);
    for (std::size_t i = 0; i < line.size();) {
        const TUtf8Step step = ScanUtf8(line, i);
        ASSERT_TRUE(step.Valid) << "at " << i;
        // Covers the C0 controls, DEL and the C1 range; bytes 0x01 to 0x1F, 0x7F and 0x98 must
        // have been turned into visible escapes.
        ASSERT_FALSE(step.CodePoint < 0x20 || (step.CodePoint >= 0x7F && step.CodePoint <= 0x9F))
            << "at " << i;
        i += step.Length;
    }
    // The letters from 0xC0 to 0xFF are there as they are.
    EXPECT_NE(line.find(Cp1251ToUtf8(all.substr(0xC0 - 1, 64))), std::string::npos);
}

}  // namespace

namespace {

TEST(JournalStream, ReadsTheDeviceAndInodeAndNothingElse)
{
    using TPair = std::pair<unsigned long long, unsigned long long>;
    EXPECT_EQ(ParseJournalStream("8:1234"), TPair(8, 1234));
    // The inode here is 2^64 - 1, the largest 64-bit value, which a signed parse would not hold.
    EXPECT_EQ(ParseJournalStream("0:18446744073709551615"), TPair(0, 18446744073709551615ull));
    // The C library's strtoull would take the leading blank and the minus sign, so those two cases
    // need refusing along with missing halves and trailing text.
    for (const char *bad : {"", "8", "8:", ":1234", "x:1", "8:12x", "8:-1", " 8:1", "8:1:2"})
        EXPECT_FALSE(ParseJournalStream(bad)) << bad;
}

}  // namespace
