// What a request puts on the line, checked against byte strings written out
// by hand: the simulator and the test clients frame their requests with the
// same code, so only literal bytes can catch a fault in it.

#include "PacketTestSupport.h"
#include "protocol/CommandLine.h"

#include <gtest/gtest.h>

TEST(Framing, PrefixesAreTheFrameStartAndTheCommutatorsFourBytes)
{
    EXPECT_EQ(FrameStart, 0x00);
    EXPECT_EQ(RequestPrefix(false), std::string_view("\x00", 1));
    EXPECT_EQ(RequestPrefix(true), std::string_view("\x00\xFF\xFF\x00", 4));
}

TEST(Framing, ChecksumIsTheSumModulo256WithZeroSentAsOne)
{
    struct TCase {
        const char *Bytes;  // hex, the bytes behind the checksum byte
        std::uint8_t Checksum;
    };
    const TCase cases[] = {
        {"90 49 6A", 0x43},          {"90 49 27", 0x01},  // 0x100
        {"90 49 48 C0 85 FF", 0x65}, {"FF 01", 0x01},    {"", 0x01}, {"80 80 80", 0x80},
    };
    for (const auto &c : cases) {
        const auto bytes = HexBytes(c.Bytes);
        EXPECT_EQ(PacketChecksum(bytes), c.Checksum) << c.Bytes;
    }
}

TEST(Framing, CommandLinesBecomePrefixAndPacket)
{
    struct TCase {
        const char *Line;
        bool Commutator;
        const char *Wire;  // hex, prefix included
    };
    // Each on a fresh record.
    const TCase cases[] = {
        {"9049H05", false, "00 65 90 49 48 C0 85 FF"},
        {"9049H05", true, "00 FF FF 00 65 90 49 48 C0 85 FF"},
        {"9049j", false, "00 43 90 49 6A"},
        {"9049j", true, "00 FF FF 00 43 90 49 6A"},
        // An unpaired digit is no data byte: "H" without data on a fresh record.
        {"9049H0", false, "00 60 90 49 48 C0 80 FF"},
        {"9049H", false, "00 60 90 49 48 C0 80 FF"},
        // No command character: command byte 0, a long packet.
        {"9049", false, "00 18 90 49 00 C0 80 FF"},
        {"9049L010203040506070809", false, "00 B8 90 49 4C E8 81 82 83 84 85 86 87 88 89 FF FF"},
        {"9049N0080FF7F010203049010111213141516", false,
         "00 5A 90 49 4E 8F 80 80 FF FF 81 82 83 84 90 90 91 92 93 94 95 96 06 01"},
    };
    for (const auto &c : cases) {
        auto packet = FreshRecord();
        const std::string frame = FramedRequest(*packet, c.Line, c.Commutator);
        EXPECT_EQ(frame, Text(HexBytes(c.Wire))) << c.Line << (c.Commutator ? " with UC" : "");
        // The packet is built in the record it was given.
        EXPECT_EQ(frame.substr(RequestPrefix(c.Commutator).size()), GetWireText(*packet)) << c.Line;
    }
}

TEST(Framing, ALongCommandWithoutDataResendsTheRecordsFirstDataByte)
{
    auto packet = FreshRecord();
    FramedRequest(*packet, "9049H12", false);
    EXPECT_EQ(FramedRequest(*packet, "9049H", false), Text(HexBytes("00 34 90 49 48 80 92 01")));
}
