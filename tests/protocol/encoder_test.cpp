/*
 * Checks the bytes BuildPacket writes for a request: short packets end with the command, long ones
 * go on with a length byte, data and mask bytes. The golden packets are each built on a fresh
 * record. Two tests build twice in one record, because bytes of the earlier packet stay there and
 * can reach the next one.
 */
#include "PacketTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The length byte is 0x80 plus the data count less one; 0x40 and 0x20 mark a first or second mask
// byte of 0 sent as FF. Nine bytes with both masks 0 give 80 + 08 + 60 = E8.
struct TEncoderCase {
    const char *Name;
    std::uint8_t Command;
    const char *Data;  // hex
    const char *Wire;  // hex, without the frame start
};

// Address 0x9049 throughout, each on a fresh record.
const TEncoderCase EncoderCases[] = {
    {"short j", 'j', "", "43 90 49 6A"},
    {"short j ignores data", 'j', "05", "43 90 49 6A"},
    {"short checksum 0 goes out as 1", 0x27, "", "01 90 49 27"},
    {"H 05, mask substituted", 'H', "05", "65 90 49 48 C0 85 FF"},
    {"L nine bytes, both masks substituted", 'L', "01 02 03 04 05 06 07 08 09",
     "B8 90 49 4C E8 81 82 83 84 85 86 87 88 89 FF FF"},
    {"N sixteen bytes with high bits", 'N', "00 80 FF 7F 01 02 03 04 90 10 11 12 13 14 15 16",
     "5A 90 49 4E 8F 80 80 FF FF 81 82 83 84 90 90 91 92 93 94 95 96 06 01"},
    {"H without data on a fresh record", 'H', "", "60 90 49 48 C0 80 FF"},
    {"H with 17 bytes copies nothing", 'H', "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
     "60 90 49 48 C0 80 FF"},
};

}  // namespace

TEST(Encoder, GoldenPackets)
{
    for (const auto &c : EncoderCases) {
        auto packet = FreshRecord();
        BuildPacket(*packet, 0x9049, c.Command, Text(HexBytes(c.Data)));
        const auto expected = HexBytes(c.Wire);
        EXPECT_EQ(Wire(*packet), expected) << c.Name;
        EXPECT_EQ(GetWireLength(*packet), static_cast<std::int32_t>(expected.size())) << c.Name;
        EXPECT_EQ(GetWireText(*packet), Text(expected)) << c.Name;
    }
}

TEST(Encoder, LongCommandWithoutDataResendsTheRecordsFirstDataByte)
{
    auto packet = FreshRecord();
    BuildPacket(*packet, 0x9049, 'H', Text(HexBytes("12 34")));
    BuildPacket(*packet, 0x9049, 'H', "");
    // The first build left 0x12 in the record as 0x92. Encoded again, it already has bit 7 set, so
    // the mask is 01, needs no substitution, and the length byte is 80 instead of C0.
    EXPECT_EQ(Wire(*packet), HexBytes("34 90 49 48 80 92 01"));
}

TEST(Encoder, ShortPacketLeavesTheRestOfTheRecord)
{
    auto packet = FreshRecord();
    BuildPacket(*packet, 0x9049, 'H', Text(HexBytes("05")));
    BuildPacket(*packet, 0x9049, 'j', "");
    EXPECT_EQ(packet->Bytes[5], 0);  // BuildPacket resets the length byte
    EXPECT_EQ(packet->Bytes[6], 0x85);
    EXPECT_EQ(packet->Bytes[7], 0xFF);
}

TEST(Encoder, NoComputedByteIsZero)
{
    // Every data value in every position: the frame start must never appear.
    for (int value = 0; value < 256; ++value) {
        for (std::size_t count = 1; count <= MaxDataBytes; ++count) {
            auto packet = FreshRecord();
            BuildPacket(*packet, 0x9049, 'N', std::string(count, static_cast<char>(value)));
            for (const char c : packet->WireText)
                ASSERT_NE(c, '\0') << "value " << value << " count " << count;
        }
    }
}
