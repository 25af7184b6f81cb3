#include "sim/LinePacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = LinePacer::Clock;

TEST(LinePacer, EachByteTakesTenBitTimesAtTheCurrentSpeed)
{
    LinePacer pacer(true);
    const Clock::time_point t0{};
    pacer.Push("abc", t0, 10'000);  // 1 ms a byte
    EXPECT_EQ(pacer.TakeDue(t0 + 999us, 10'000), "");
    EXPECT_EQ(pacer.TakeDue(t0 + 1ms, 10'000), "a");
    EXPECT_EQ(pacer.NextDue(), t0 + 2ms);
    // The speed changes under way: the next byte takes 0.1 ms.
    EXPECT_EQ(pacer.TakeDue(t0 + 2ms, 100'000), "b");
    EXPECT_EQ(pacer.TakeDue(t0 + 2100us, 100'000), "c");
    EXPECT_TRUE(pacer.Empty());
    EXPECT_FALSE(pacer.NextDue());
}

TEST(LinePacer, BytesPushedWhileTheLineIsBusyWaitForIt)
{
    LinePacer pacer(true);
    const Clock::time_point t0{};
    pacer.Push("a", t0, 10'000);
    EXPECT_EQ(pacer.TakeDue(t0 + 1ms, 10'000), "a");
    pacer.Push("b", t0 + 500us, 10'000);  // seen late: still starts when "a" ended
    EXPECT_EQ(pacer.NextDue(), t0 + 2ms);
}

TEST(LinePacer, UnpacedHandsEverythingOverAtOnce)
{
    LinePacer pacer(false);
    pacer.Push("abc", Clock::time_point{}, 9600);
    EXPECT_EQ(pacer.TakeDue(Clock::time_point{}, 9600), "abc");
}

} // namespace
