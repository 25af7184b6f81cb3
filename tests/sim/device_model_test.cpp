/*
 * Checks the simulated device without a serial line: a request goes to the device model, its
 * answer data through the encoder, and the resulting wire bytes through the same receiver code
 * that decodes real answers. Most checks look at the decoded answer, a few at raw wire bytes.
 * Identity items come back combined with the key, so those tests undo that before comparing.
 */
#include "AnswerDecoding.h"

#include "protocol/Cp1251.h"
#include "sim/AnswerEncoder.h"
#include "sim/DeviceModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What the tool reads back for one request: the device's answer data, put on
// the wire by the encoder and decoded by the real receiver.
struct TExchange {
    // Starts with the 0x00 frame byte, so the address is at 2 and 3 and the command at 4.
    std::string Wire;
    std::optional<TDecodedAnswer> Answer;
};

// The request is addressed to 0x9049 in every case; `from` changes just the sender written into
// the answer. Answer stays empty when the wire bytes make no complete packet, so tests assert it
// before reading its fields.
TExchange Ask(const TDeviceModel &model, std::uint8_t command, const std::string &data,
              std::uint16_t from = DefaultAnswerAddress, bool badChecksum = false)
{
    TAnswerEncoder encoder;
    TDeviceRequest request{0x9049, command, data};
    TExchange exchange;
    exchange.Wire = encoder.Encode(from, command, model.AnswerData(request), badChecksum);
    exchange.Answer = DecodeAnswer(exchange.Wire);
    return exchange;
}

std::string KeyText(const TIdentityKey &key)
{
    return std::string(key.begin(), key.end());
}

// XOR undoes itself, so the same step scrambles and unscrambles. The key must be at least as long
// as the text; with the 16-byte keys used here, items may have up to 16 bytes.
std::string Unscramble(const std::string &text, const std::string &key)
{
    std::string plain = text;
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(plain[i] ^ key[i]);
    return plain;
}

struct TAcknowledgedCase {
    char Command;
    std::string Data;
};

class AcknowledgedRequest : public ::testing::TestWithParam<TAcknowledgedCase> {};

TEST_P(AcknowledgedRequest, DecodesToZeroFromTheAnsweringAddress)
{
    const TDeviceModel model(TDeviceIdentity::Defaults());
    const auto command = static_cast<std::uint8_t>(GetParam().Command);
    const TExchange exchange = Ask(model, command, GetParam().Data);

    ASSERT_TRUE(exchange.Answer);
    EXPECT_EQ(exchange.Answer->Text, "0");
    EXPECT_EQ(exchange.Answer->Command, command);
    EXPECT_EQ(exchange.Answer->Address, 0x0901);
    EXPECT_TRUE(exchange.Answer->IsAnswer);
    EXPECT_TRUE(exchange.Answer->ChecksumOk);
    // 0x00, then a 7-byte long packet: one data byte 0xB0, mask 0 sent as 0xFF (flag 0x40).
    ASSERT_EQ(exchange.Wire.size(), 8u);
    EXPECT_EQ(static_cast<std::uint8_t>(exchange.Wire[5]), 0xC0);
    EXPECT_EQ(static_cast<std::uint8_t>(exchange.Wire[6]), 0xB0);
    EXPECT_EQ(static_cast<std::uint8_t>(exchange.Wire[7]), 0xFF);
    // A lower-case command goes out with bit 7 set, or the receiver would stop at byte 4.
    const bool lowerCase = (command & 0x20) != 0;
    // Bit 0x20 separates lower from upper case: 'j' is 0x6A and goes out as 0xEA, while 'G', 0x47,
    // stays as it is. The decoded command above is 'j' again, since the receiver clears bit 7.
    EXPECT_EQ(static_cast<std::uint8_t>(exchange.Wire[4]), lowerCase ? (command | 0x80) : command);
}

// 'G' is here with selector 6 because that one is merely acknowledged; 1 to 5 return identity
// items and 7 the key. The eight zeros for 'L' are built by count, since a string literal
// converted from a pointer would end at its first zero.
INSTANTIATE_TEST_SUITE_P(EveryCommandThatMustSucceed, AcknowledgedRequest,
                         ::testing::Values(TAcknowledgedCase{'j', ""},
                                           TAcknowledgedCase{'I', "\x0A\x0B\x0C\x0D"},
                                           TAcknowledgedCase{'N', std::string(16, '\x5A')},
                                           TAcknowledgedCase{'k', ""}, TAcknowledgedCase{'m', ""},
                                           TAcknowledgedCase{'L', std::string(8, '\0')},
                                           TAcknowledgedCase{'H', "\x05"}, TAcknowledgedCase{'G', "\x06"}));

TEST(DeviceModel, KeyRequestAnswersTheSixteenKeyBytes)
{
    const TDeviceModel model(TDeviceIdentity::Defaults());
    const TExchange exchange = Ask(model, 'G', "\x07");
    ASSERT_TRUE(exchange.Answer);
    EXPECT_EQ(exchange.Answer->Text, KeyText(model.Identity().Key));
}

// These properties make the default key a demanding sample: bytes from 0x80 up need all eight bits
// kept, and 0x98 has no character assigned in CP1251. A zero is ruled out because a zero data byte
// ends the decoded text.
TEST(DeviceModel, DefaultKeyHasHighBytesAnd98ButNoZero)
{
    const TIdentityKey key = TDeviceIdentity::Defaults().Key;
    EXPECT_TRUE(std::any_of(key.begin(), key.end(), [](std::uint8_t b) { return b >= 0x80; }));
    EXPECT_NE(std::find(key.begin(), key.end(), 0x98), key.end());
    EXPECT_EQ(std::find(key.begin(), key.end(), 0x00), key.end());
}

TEST(DeviceModel, IdentityItemsUnscrambleWithTheKey)
{
    const TDeviceModel model(TDeviceIdentity::Defaults());
    // The key is fetched by request, as a reader of the line would get it, not taken from the
    // model.
    const std::string key = Ask(model, 'G', "\x07").Answer->Text;
    const std::string expected[] = {Utf8ToCp1251("Корвана-М2"), Utf8ToCp1251("НПП Сигнал"), "20.12.2026",
                                    Utf8ToCp1251("П-0042"), "000123456"};
    // Items count from 1 and the array from 0, so item 5 is compared with expected[4].
    for (int item = 1; item <= 5; ++item) {
        SCOPED_TRACE(item);
        const auto answer = Ask(model, 'G', std::string(1, static_cast<char>(item))).Answer;
        ASSERT_TRUE(answer);
        // The text ends exactly at the item: no mask byte runs on into it.
        EXPECT_EQ(Unscramble(answer->Text, key), expected[item - 1]);
    }
}

TEST(DeviceModel, SixteenByteItemAndChosenKeyUnscramble)
{
    TDeviceIdentity identity = TDeviceIdentity::Defaults();
    identity.Name = Utf8ToCp1251("Длинное имя 16 б");
    // The longest case, one item byte for each key byte. The conversion matters for the length:
    // the name takes 27 bytes in UTF-8 but 16 in CP1251.
    ASSERT_EQ(identity.Name.size(), 16u);
    // All key bytes are 0x10 or less and the name's lowest byte is the space, 0x20, so no XOR
    // gives zero and cuts the text.
    identity.Key = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                    0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    const TDeviceModel model(identity);
    const auto answer = Ask(model, 'G', "\x01").Answer;
    ASSERT_TRUE(answer);
    EXPECT_EQ(Unscramble(answer->Text, KeyText(identity.Key)), identity.Name);
}

TEST(DeviceModel, ItemByteEqualToItsKeyByteCutsTheAnswerThere)
{
    TDeviceIdentity identity = TDeviceIdentity::Defaults();
    identity.SerialNumber = "000123456";
    // Item byte 3 is also '1', and '1' ^ '1' is 0. The decoded text ends there, leaving the three
    // zeros before it.
    identity.Key[3] = '1';  // the fourth character
    const TDeviceModel model(identity);
    const auto answer = Ask(model, 'G', "\x05").Answer;
    ASSERT_TRUE(answer);
    EXPECT_EQ(Unscramble(answer->Text, KeyText(identity.Key)), "000");
}

TEST(AnswerEncoder, BadChecksumIsCountedByTheReceiverButStillDelivered)
{
    const TDeviceModel model(TDeviceIdentity::Defaults());
    // One lower-case and one upper-case command, so both forms of the command byte are sent with a
    // bad checksum.
    for (char command : {'j', 'N'}) {
        const TExchange exchange = Ask(model, static_cast<std::uint8_t>(command), std::string(16, '\x01'),
                                       DefaultAnswerAddress, true);
        ASSERT_TRUE(exchange.Answer);
        EXPECT_FALSE(exchange.Answer->ChecksumOk);
        EXPECT_EQ(exchange.Answer->Text, "0");
        // Byte 1 lies between the frame start and the address; spoiling the checksum must not turn
        // it into another 0x00.
        EXPECT_NE(exchange.Wire[1], '\0');
    }
}

// The packet is still delivered with its address; the sender alone decides IsAnswer, as the same
// 'j' request from the default address gives true.
TEST(AnswerEncoder, AnswerFromOtherAddressIsNotAnAnswer)
{
    const TDeviceModel model(TDeviceIdentity::Defaults());
    const auto answer = Ask(model, 'j', "", 0x9049).Answer;
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->IsAnswer);
    EXPECT_EQ(answer->Address, 0x9049);
}

}  // namespace
