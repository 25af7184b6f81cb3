/*
 * Feeds raw byte streams through the FIFO into AssemblePacket and checks the packet left in the
 * record. A 0x00 starts a frame; the address then decides between answer and other, and the
 * checksum which counter goes up. Progress stays in the record between calls, so a frame may
 * arrive in pieces, and a new frame start drops an unfinished one.
 */
#include "PacketTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TReceiverCase {
    const char *Name;
    const char *Stream;  // hex, pushed into a fresh record
    bool Ready;
    bool Answer;
    const char *HexText;
    int GoodAnswer, BadAnswer, GoodOther;
};

// HexText shows decoded bytes: command EA appears as 6A, data C1 C2 as 4142, and a mask byte sent
// as FF as 00. Checksum and length byte appear as received.
const TReceiverCase ReceiverCases[] = {
    {"bytes before the first frame start are dropped", "74 09 01 6A", false, false, "", 0, 0, 0},
    {"short packet from 0901", "00 74 09 01 6A", true, true, "74-0901-6A-00-0000", 1, 0, 0},
    {"long packet with data 05", "00 96 09 01 48 C0 85 FF", true, true, "96-0901-48-C0-0500", 1, 0, 0},
    {"command with bit 7 and 0x20 is long", "00 37 09 01 EA C1 C1 C2 FF", true, true, "37-0901-6A-C1-414200",
     1, 0, 0},
    {"wrong checksum is counted and delivered", "00 38 09 01 EA C1 C1 C2 FF", true, true,
     "38-0901-6A-C1-414200", 0, 1, 0},
    {"other address", "00 65 90 49 48 C0 85 FF", true, false, "65-9049-48-C0-0500", 0, 0, 1},
    {"a frame start inside discards the packet", "00 96 09 00 48 C0 85 FF", false, false, "", 0, 0, 0},
};

}  // namespace

TEST(Receiver, GoldenStreams)
{
    for (const auto &c : ReceiverCases) {
        auto packet = FreshRecord();
        Push(*packet, HexBytes(c.Stream));
        AssemblePacket(*packet);
        EXPECT_EQ(packet->PacketReady, c.Ready) << c.Name;
        EXPECT_EQ(packet->IsAnswer, c.Ready && c.Answer) << c.Name;
        EXPECT_EQ(packet->IsOther, c.Ready && !c.Answer) << c.Name;
        EXPECT_EQ(packet->HexText, c.HexText) << c.Name;
        EXPECT_EQ(packet->GoodAnswerCount, c.GoodAnswer) << c.Name;
        EXPECT_EQ(packet->BadAnswerCount, c.BadAnswer) << c.Name;
        EXPECT_EQ(packet->GoodOtherCount, c.GoodOther) << c.Name;
        EXPECT_FALSE(FifoHasData(packet->Fifo)) << c.Name;
    }
}

TEST(Receiver, CharacterRenderingKeepsZeroBytes)
{
    auto packet = FreshRecord();
    Push(*packet, HexBytes("00 74 09 01 6A"));
    AssemblePacket(*packet);
    // A short packet has four bytes; the rendering fills up with zeros to seven, the size of a
    // long packet with one data byte.
    EXPECT_EQ(packet->CharText, Text(HexBytes("74 09 01 6A 00 00 00")));

    Push(*packet, HexBytes("00 96 09 01 48 C0 85 FF"));
    AssemblePacket(*packet);
    EXPECT_EQ(packet->CharText, Text(HexBytes("96 09 01 48 C0 05 00")));
}

TEST(Receiver, SixteenDataBytesRenderAtTheirPositions)
{
    // Encode the device's answer with the encoder, then receive it.
    auto sender = FreshRecord();
    BuildPacket(*sender, 0x0901, 0x4E, "0123456789:;<=>?");
    auto packet = FreshRecord();
    // The encoder's wire text has no frame start, and without one the receiver would drop every
    // byte.
    FifoPush(packet->Fifo, 0);
    Push(*packet, Wire(*sender));
    AssemblePacket(*packet);

    ASSERT_TRUE(packet->PacketReady);
    EXPECT_EQ(packet->HexText, "BD-0901-4E-EF-303132333435363738393A3B3C3D3E3F0000");
    // 23 bytes (checksum, two of address, command, length, 16 of data, two masks) give 46 digits,
    // plus four hyphens. Data starts at index 5 of CharText and 14 of HexText.
    EXPECT_EQ(packet->HexText.size(), 50u);
    EXPECT_EQ(packet->CharText.substr(5, 16), "0123456789:;<=>?");
    EXPECT_EQ(packet->HexText.substr(14, 32), "303132333435363738393A3B3C3D3E3F");
    EXPECT_EQ(packet->GoodAnswerCount, 1);
}

TEST(Receiver, OneCallCompletesAtMostOnePacket)
{
    auto packet = FreshRecord();
    Push(*packet, HexBytes("00 74 09 01 6A 00 99 09 02 48 C0 87 FF"));

    AssemblePacket(*packet);
    ASSERT_TRUE(packet->PacketReady);
    EXPECT_EQ(packet->HexText, "74-0901-6A-00-0000");
    // The second frame is still waiting whole, its 0x00 included.
    EXPECT_EQ(FifoCount(packet->Fifo), 8);

    AssemblePacket(*packet);
    ASSERT_TRUE(packet->PacketReady);
    EXPECT_EQ(packet->HexText, "99-0902-48-C0-0700");
    EXPECT_FALSE(FifoHasData(packet->Fifo));
}

TEST(Receiver, EncodedPacketsDecodeToTheirData)
{
    // Every data value, every length: the receiver restores what the encoder took.
    for (int value = 0; value < 256; value += 5) {
        for (std::size_t count = 1; count <= MaxDataBytes; ++count) {
            std::string data;
            // Steps of 37 mix bytes with and without bit 7: from 0 the fifth is 148, the first
            // above 127. The mask bits thus differ within a packet.
            for (std::size_t k = 0; k < count; ++k)
                data += static_cast<char>((value + static_cast<int>(k) * 37) % 256);
            auto sender = FreshRecord();
            // 0x0902 counts as an answer just like 0x0901, which the GoodAnswerCount check relies
            // on.
            BuildPacket(*sender, 0x0902, 'G', data);
            auto packet = FreshRecord();
            FifoPush(packet->Fifo, 0);
            Push(*packet, Wire(*sender));
            AssemblePacket(*packet);
            ASSERT_TRUE(packet->PacketReady) << value << '/' << count;
            EXPECT_EQ(packet->CharText.substr(5, count), data) << value << '/' << count;
            // Five bytes precede the data, and one mask byte serves up to eight data bytes. Nine
            // data bytes give 9 + 5 + 2 = 16 characters and 2 * 16 + 4 = 36 in HexText.
            EXPECT_EQ(packet->CharText.size(), count + 5 + (count <= 8 ? 1 : 2));
            EXPECT_EQ(packet->HexText.size(), 2 * packet->CharText.size() + 4);
            EXPECT_EQ(packet->GoodAnswerCount, 1);
        }
    }
}

TEST(Receiver, FrameStartAdvancesToggleAndBytePos)
{
    auto packet = FreshRecord();
    Push(*packet, HexBytes("00 74 09"));
    AssemblePacket(*packet);
    EXPECT_TRUE(packet->FrameToggle);
    // A frame start sets BytePos to 2 and each byte after it adds one: 74 makes 3, 09 makes 4.
    EXPECT_EQ(packet->BytePos, 4);
    EXPECT_EQ(packet->RxLastByte, 0x09);
    Push(*packet, HexBytes("00"));
    AssemblePacket(*packet);
    EXPECT_FALSE(packet->FrameToggle);
    EXPECT_EQ(packet->BytePos, 2);
}
