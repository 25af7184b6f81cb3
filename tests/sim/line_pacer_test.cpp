#include "sim/LinePacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using TClock = TLinePacer::TClock;

// Nanoseconds from t0, for readable expectations.
std::int64_t Ns(TClock::time_point t, TClock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - t0).count();
}

TEST(LinePacer, EachByteTakesTenBitTimesAtTheCurrentSpeed)
{
    TLinePacer pacer(true);
    const TClock::time_point t0{};
    const TWireRun slow = pacer.Book(3, t0, 10'000);  // 1 ms a byte
    EXPECT_EQ(slow.EndOf(0), t0 + 1ms);
    EXPECT_EQ(slow.EndOf(2), t0 + 3ms);
    EXPECT_EQ(slow.End(), t0 + 3ms);
    // The speed changes: the next bytes take 0.1 ms each, after the first three.
    const TWireRun fast = pacer.Book(2, t0, 100'000);
    EXPECT_EQ(fast.Start, t0 + 3ms);
    EXPECT_EQ(fast.End(), t0 + 3200us);
}

TEST(LinePacer, BytesBookedWhileTheLineIsBusyWaitForIt)
{
    TLinePacer pacer(true);
    const TClock::time_point t0{};
    pacer.Book(1, t0, 10'000);
    const TWireRun seenEarly = pacer.Book(1, t0 + 500us, 10'000);  // still starts when the first ended
    EXPECT_EQ(seenEarly.Start, t0 + 1ms);
    EXPECT_EQ(seenEarly.End(), t0 + 2ms);
    const TWireRun afterAPause = pacer.Book(1, t0 + 5ms, 10'000);  // the line was idle meanwhile
    EXPECT_EQ(afterAPause.Start, t0 + 5ms);
}

TEST(LinePacer, LongRunsGatherNoRoundingError)
{
    // 10/57600 s is not a whole number of nanoseconds; 57600 bytes take 10 s exactly.
    EXPECT_EQ(TLinePacer::BytesTime(57'600, 57'600), 10s);
    EXPECT_EQ(TLinePacer::BytesTime(1, 57'600), 173'611ns);
}

TEST(LinePacer, UnpacedTakesNoTime)
{
    TLinePacer pacer(false);
    const TClock::time_point t0 = TClock::time_point{} + 7ms;
    const TWireRun run = pacer.Book(3, t0, 9600);
    EXPECT_EQ(run.End(), t0);
    const auto chunks = ChunksAsDelivered("abcdefghijklmnopq", run);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].Due, t0);
    EXPECT_EQ(chunks[0].Bytes, "abcdefghijklmnopq");
}

// The exchange as the device sees it: a request of 24 bytes (frame start and
// an "N" packet) at 57600 bit/s, then an answer of 8 bytes (frame start and a
// one-character packet). The answer's last byte is in when both have crossed
// the wire, counted from when the request started, whenever the booking ran.
TEST(LinePacer, AnswerLeavesWhenRequestAndAnswerHaveCrossedTheWire)
{
    TLinePacer inbound(true);
    TLinePacer outbound(true);
    const TClock::time_point t0 = TClock::time_point{} + 1s;
    const TWireRun request = inbound.Book(24, t0, 57'600);
    const TWireRun answer = outbound.Book(8, request.End(), 57'600);
    const auto chunks = ChunksAsDelivered(std::string(8, 'a'), answer);
    ASSERT_EQ(chunks.size(), 1u);
    // 32 bytes x 10 bits / 57600 bit/s = 5555.56 us, to within the two runs' rounding.
    EXPECT_NEAR(static_cast<double>(Ns(chunks[0].Due, t0)), 5'555'555.6, 2.0);

    // The next request follows the answer; the tool wrote it 100 us after.
    const TWireRun next = inbound.Book(24, chunks[0].Due + 100us, 57'600);
    const TWireRun nextAnswer = outbound.Book(8, next.End(), 57'600);
    EXPECT_NEAR(static_cast<double>(Ns(nextAnswer.End(), chunks[0].Due + 100us)), 5'555'555.6, 2.0);
}

TEST(LinePacer, AnAnswerComesInAFewReadsAsTheUartFifoFills)
{
    TLinePacer outbound(true);
    const TClock::time_point t0{};
    const std::string identity(23, 'x');  // frame start, a 16-character answer, two mask bytes
    const TWireRun run = outbound.Book(identity.size(), t0, 10'000);
    const auto chunks = ChunksAsDelivered(identity, run);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].Bytes.size(), 8u);
    EXPECT_EQ(chunks[1].Bytes.size(), 8u);
    EXPECT_EQ(chunks[2].Bytes.size(), 7u);
    // Each read comes when its last byte is in; the last one with the answer's last byte.
    EXPECT_EQ(chunks[0].Due, t0 + 8ms);
    EXPECT_EQ(chunks[1].Due, t0 + 16ms);
    EXPECT_EQ(chunks[2].Due, t0 + 23ms);
    EXPECT_EQ(chunks[2].Due, run.End());
}

TEST(LinePacer, AnAnswerWaitsForTheOneBeforeItOnTheWire)
{
    // A late answer still going out when the next one is due: the wire is one.
    TLinePacer outbound(true);
    const TClock::time_point t0{};
    outbound.Book(8, t0, 10'000);
    const TWireRun second = outbound.Book(8, t0 + 2ms, 10'000);
    EXPECT_EQ(second.Start, t0 + 8ms);
    EXPECT_EQ(ChunksAsDelivered(std::string(8, 'b'), second).back().Due, t0 + 16ms);
}

// A USB adapter's latency timer: each answer's bytes wait from the first of
// them until the timer runs out, and what came by then goes over in one
// read; a longer answer's rest follows a timer period later.
TEST(LinePacer, AnAdapterHoldsAnAnswerForItsLatencyTimer)
{
    struct TCase {
        std::size_t Count;
        std::uint32_t Speed;
        std::chrono::milliseconds Latency;
        std::vector<std::size_t> Sizes;
        std::vector<TClock::duration> Dues;  // from the answer's start
    };
    const TCase cases[] = {
        // 8 bytes at 57600 take 1.39 ms: all in by the 16 ms timer.
        {8, 57'600, 16ms, {8}, {173'611ns + 16ms}},
        // At 1 ms, 6 bytes are in when the timer first runs out, the other 2 at the next tick.
        {8, 57'600, 1ms, {6, 2}, {173'611ns + 1ms, 173'611ns + 2ms}},
        // At 10000 bit/s a byte takes 1 ms: two are in at the first tick, the third at the next.
        {3, 10'000, 1ms, {2, 1}, {2ms, 3ms}},
        // Unpaced: all together, one timer after they came.
        {8, 0, 16ms, {8}, {16ms}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Count);
        TLinePacer outbound(c.Speed != 0);
        const TClock::time_point t0 = TClock::time_point{} + 1s;
        const TWireRun run = outbound.Book(c.Count, t0, c.Speed);
        const auto chunks = ChunksThroughAdapter(std::string(c.Count, 'a'), run, c.Latency);
        ASSERT_EQ(chunks.size(), c.Sizes.size());
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].Bytes.size(), c.Sizes[i]) << i;
            EXPECT_EQ(chunks[i].Due - t0, c.Dues[i]) << i;
        }
    }
}

}  // namespace
