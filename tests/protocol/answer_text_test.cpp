// The answer text: characters 6 to 21 of an answer's character rendering,
// held up to its first 0x00.

#include "PacketTestSupport.h"
#include "protocol/AnswerText.h"

#include <gtest/gtest.h>

TEST(AnswerText, IsCutFromTheCharacterRendering)
{
    struct TCase {
        const char *Name;
        std::string CharText;
        std::string Answer;
    };
    // Five bytes, so whatever is appended starts at index 5, the sixth character, where the answer
    // begins.
    const std::string header = "\x96\x09\x01\x48\xC0";
    // Zero bytes are added as std::string(1, '\0'), because a plain literal would end at the first
    // of them. The sixteen characters '0' to '?' fill the answer exactly, which puts the mask
    // bytes just outside.
    const TCase cases[] = {
        {"one data byte", Text(HexBytes("96 09 01 48 C0 05 00")), "\x05"},
        {"the answer 0", header + "0" + std::string(1, '\0'), "0"},
        {"sixteen data bytes, mask bytes 0", header + "0123456789:;<=>?" + std::string(2, '\0'),
         "0123456789:;<=>?"},
        {"mask bytes behind the data are not part of it", header + "0123456789:;<=>?\x01\x80",
         "0123456789:;<=>?"},
        {"held up to the first 0x00", header + "AB" + std::string(1, '\0') + "CD", "AB"},
        {"a data byte 0x00 first gives nothing", header + std::string(1, '\0') + "1", ""},
        {"a short packet has no data", Text(HexBytes("74 09 01 6A 00 00 00")), ""},
        {"five characters", header, ""},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerText(c.CharText), c.Answer) << c.Name;
}

TEST(AnswerText, OfAReceivedAnswer)
{
    struct TCase {
        const char *Stream;  // hex, as received
        std::string Answer;
    };
    // In the second stream C1 C2 lose bit 7 and give 41 42, "AB"; the mask byte FF is rendered as
    // 0x00 and ends the answer.
    const TCase cases[] = {
        {"00 96 09 01 48 C0 85 FF", "\x05"},
        {"00 37 09 01 EA C1 C1 C2 FF", "AB"},
        {"00 74 09 01 6A", ""},
    };
    for (const auto &c : cases) {
        auto packet = FreshRecord();
        Push(*packet, HexBytes(c.Stream));
        AssemblePacket(*packet);
        // Without this the last case, which expects an empty answer, could pass with no packet
        // received.
        ASSERT_TRUE(packet->PacketReady) << c.Stream;
        EXPECT_EQ(AnswerText(packet->CharText), c.Answer) << c.Stream;
    }
}

TEST(AnswerText, NoAnswerIsTwoQuestionMarks)
{
    EXPECT_EQ(NoAnswerText, "??");
}
