// The terminal's way of consuming the stream: per chunk push every byte,
// assemble twice, then take a ready packet. A packet completed by the first
// call is erased by the second when another frame start follows in the same
// chunk, so what comes out depends on how the stream was split.
#include "PacketTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char *const P1 = "74-0901-6A-00-0000";
const char *const P2 = "96-0901-48-C0-0500";
const char *const P3 = "99-0902-48-C0-0700";
const char *const P4 = "BD-0901-4E-EF-303132333435363738393A3B3C3D3E3F0000";

// Offsets: P1 0..4, P2 5..12, P3 13..20, P4 21..44.
std::vector<std::uint8_t> Stream()
{
    auto stream = HexBytes("00 74 09 01 6A  00 96 09 01 48 C0 85 FF  00 99 09 02 48 C0 87 FF");
    auto sender = FreshRecord();
    BuildPacket(*sender, 0x0901, 0x4E, "0123456789:;<=>?");
    stream.push_back(0);
    const auto p4 = Wire(*sender);
    stream.insert(stream.end(), p4.begin(), p4.end());
    return stream;
}

std::vector<std::string> ConsumeInChunks(const std::vector<std::uint8_t> &stream, std::size_t chunk)
{
    auto packet = FreshRecord();
    std::vector<std::string> taken;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        const std::size_t end = std::min(stream.size(), at + chunk);
        for (std::size_t i = at; i < end; ++i)
            FifoPush(packet->Fifo, stream[i]);
        AssemblePacket(*packet);
        AssemblePacket(*packet);
        if (packet->PacketReady) {
            packet->PacketReady = false;
            taken.push_back(packet->HexText);
        }
    }
    return taken;
}

}  // namespace

TEST(ChunkSplit, WhatComesOutDependsOnTheSplit)
{
    const auto stream = Stream();
    ASSERT_EQ(stream.size(), 45u);

    struct TSplit {
        std::size_t Chunk;
        std::vector<std::string> Packets;
    };
    const TSplit splits[] = {
        {stream.size(), {P2}},  // whole: P1 erased by the second call, P3 and P4 wait
        {1, {P1, P2, P3, P4}},  // byte by byte: every packet ends a chunk
        {2, {P4}},              // P1..P3 each complete with the next frame start behind them
        {3, {P3, P4}},
        {7, {P3, P4}},
        {19, {P2, P4}},  // two packets in the first chunk: only the second survives
    };
    for (const auto &split : splits)
        EXPECT_EQ(ConsumeInChunks(stream, split.Chunk), split.Packets) << "chunks of " << split.Chunk;
}
