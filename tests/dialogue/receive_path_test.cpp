// The receive path of one line never falls behind it: every packet of a
// chunk is taken within that chunk, however the stream was split, however
// much noise came before, and however many packets from other addresses
// ride behind the answers.

#include "tests/dialogue/FakeExchangeHost.h"

#include "protocol/ByteFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TLPacket> Record()
{
    auto record = std::make_unique<TLPacket>();
    ResetPacketRecord(*record);
    return record;
}

// A line over records the test can look into, and what its chunks took.
class TReceiveProbe {
public:
    TChunkReceipt Chunk(std::string_view bytes)
    {
        const TChunkReceipt receipt = FLine.ReceiveChunk(
            reinterpret_cast<const std::uint8_t *>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
            [&](const TLPacket &packet) { Packets.push_back(packet.HexText); });
        for (const TAnswerNotice &answer : receipt.Answers)
            Answers.push_back(answer.CharText.substr(std::min<std::size_t>(5, answer.CharText.size())));
        if (FifoHasData(FReceive->Fifo))
            ++ChunksLeavingBytes;
        return receipt;
    }
    // The stream cut at the given sizes in turn, the last piece taking the rest.
    void InPieces(std::string_view stream, const std::vector<std::size_t> &sizes)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; at < stream.size(); ++i) {
            const std::size_t size = i < sizes.size() ? std::max<std::size_t>(sizes[i], 1) : stream.size();
            const std::size_t piece = std::min(size, stream.size() - at);
            Chunk(stream.substr(at, piece));
            at += piece;
        }
    }
    void InRandomPieces(std::string_view stream, std::mt19937 &random, std::size_t largest)
    {
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t piece = std::min<std::size_t>(stream.size() - at, 1 + random() % largest);
            Chunk(stream.substr(at, piece));
            at += piece;
        }
    }

    std::vector<std::string> Packets;  // hex renderings, in the order they completed
    std::vector<std::string> Answers;  // character renderings from the data on
    int ChunksLeavingBytes = 0;        // chunks after which the FIFO still held bytes

private:
    std::unique_ptr<TLPacket> FSend = Record(), FReceive = Record(), FLast = Record();
    TAnswerNotice FLastAnswer;
    TPacketLine FLine{*FSend, *FReceive, *FLast, FLastAnswer};
};

std::string Bytes(const std::vector<std::uint8_t> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Four packets, a short one first, then three long ones from answering addresses.
const char *const P1 = "74-0901-6A-00-0000";
const char *const P2 = "96-0901-48-C0-0500";
const char *const P3 = "99-0902-48-C0-0700";
const char *const P4 = "BD-0901-4E-EF-303132333435363738393A3B3C3D3E3F0000";

std::string FourPackets()
{
    return Bytes({0x00, 0x74, 0x09, 0x01, 0x6A, 0x00, 0x96, 0x09, 0x01, 0x48, 0xC0,
                  0x85, 0xFF, 0x00, 0x99, 0x09, 0x02, 0x48, 0xC0, 0x87, 0xFF})
           + DevicePacket(0x0901, 0x4E, "0123456789:;<=>?");
}

// Whatever the split, every packet comes out, in order, in the chunk that
// completes it. (Two passes a chunk erased a packet whenever another frame
// start followed it in the same chunk, so that the packets taken depended
// on the split.)
TEST(ReceivePath, EverySplitTakesEveryPacket)
{
    const std::string stream = FourPackets();
    ASSERT_EQ(stream.size(), 45u);
    const std::vector<std::string> all = {P1, P2, P3, P4};
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        TReceiveProbe probe;
        probe.InPieces(stream, std::vector<std::size_t>(stream.size(), chunk));
        EXPECT_EQ(probe.Packets, all) << "chunks of " << chunk;
        EXPECT_EQ(probe.ChunksLeavingBytes, 0) << "chunks of " << chunk;
    }
    TReceiveProbe whole;
    const TChunkReceipt receipt = whole.Chunk(stream);
    EXPECT_EQ(receipt.Packets, 4u);
    ASSERT_EQ(receipt.Answers.size(), 4u);
    EXPECT_EQ(receipt.Answers[3].HexText, P4);
    EXPECT_EQ(receipt.Queued, 45);
}

// Line noise: random bytes, every 64th one a frame start, so the receiver
// keeps finding short-lived packets.
std::string LineNoise(std::mt19937 &random, std::size_t count)
{
    std::string noise(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        noise[i] = i % 64 == 0 ? '\0' : static_cast<char>(random());
    return noise;
}

// A burst of noise of any size, in reads of any size, then the answers to
// two requests, whole or split anywhere: each is taken in the chunk that
// completes it, and no chunk leaves a byte for the next.
TEST(ReceivePath, AnswersRightAfterNoiseOfAnySize)
{
    const std::size_t sizes[] = {20'000, 200'000, FifoCapacity, 12u << 20};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("noise of " + std::to_string(size) + " bytes");
        TReceiveProbe probe;
        probe.InRandomPieces(LineNoise(random, size), random, 16384);
        for (const char *data : {"0", "1"}) {
            const std::string answer = AnswerPacket('j', data);
            const std::size_t cut = random() % answer.size();
            const std::size_t answersBefore = probe.Answers.size();
            if (cut > 0) {
                EXPECT_TRUE(probe.Chunk(answer.substr(0, cut)).Answers.empty()) << "answer " << data;
            }
            const TChunkReceipt receipt = probe.Chunk(answer.substr(cut));
            ASSERT_EQ(receipt.Answers.size(), 1u) << "answer " << data << " cut at " << cut;
            EXPECT_EQ(receipt.Answers[0].CharText.substr(5, 1), data);
            EXPECT_EQ(probe.Answers.size(), answersBefore + 1);
        }
        EXPECT_EQ(probe.ChunksLeavingBytes, 0);
    }
}

// A thousand answers after a flood, fed byte by byte: every one is taken.
TEST(ReceivePath, AnswersByteByByteAfterAFlood)
{
    std::mt19937 random(7);
    TReceiveProbe probe;
    probe.InRandomPieces(LineNoise(random, FifoCapacity + 8192), random, 4096);
    const std::size_t before = probe.Answers.size();
    for (int i = 0; i < 1000; ++i) {
        const std::string answer = AnswerPacket('N', "0");
        for (char c : answer)
            probe.Chunk(std::string_view(&c, 1));
    }
    EXPECT_EQ(probe.Answers.size(), before + 1000);
    EXPECT_EQ(probe.ChunksLeavingBytes, 0);
}

// Packets from another address behind each answer, in the same write, as
// many as a chunk holds: no answer after them is stranded.
TEST(ReceivePath, PacketsFromOthersBehindEachAnswer)
{
    for (int others : {1, 2, 5, 40}) {
        SCOPED_TRACE(std::to_string(others) + " packets from 9049 behind each answer");
        TReceiveProbe probe;
        for (int request = 0; request < 200; ++request) {
            std::string write = AnswerPacket('N', "0");
            for (int k = 0; k < others; ++k)
                write += DevicePacket(0x9049, 'H', "0");
            const TChunkReceipt receipt = probe.Chunk(write);
            ASSERT_EQ(receipt.Answers.size(), 1u) << "request " << request;
            EXPECT_EQ(receipt.Packets, static_cast<std::uint32_t>(others + 1));
            EXPECT_FALSE(receipt.Answer) << "the last packet is one from 9049";
        }
        EXPECT_EQ(probe.ChunksLeavingBytes, 0);
    }
}

}  // namespace
