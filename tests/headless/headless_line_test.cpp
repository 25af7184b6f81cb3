// The headless line on a pseudo-terminal: opening and its failures, one
// exchange, the line speed, the hang-up, Stop from another thread, release.

#include "tests/headless/HeadlessDevice.h"

#include "sim/AnswerEncoder.h"
#include "sim/LineSpeed.h"
#include "tests/support/PtyLine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

std::string Answer(std::uint8_t letter, const std::string &data)
{
    static TAnswerEncoder encoder;
    return encoder.Encode(DefaultAnswerAddress, letter, data, false);
}

// User and system time of the calling thread alone, so the work of a device thread does not count.
double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Each test gets its own pty, and a failed assertion in SetUp() skips the test body. As a member
// of the fixture, the pty outlives the lines a test declares locally.
class HeadlessLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FPty.Ok()); }

    TPtyLine FPty{"KORVANA_COM9"};
};

TEST_F(HeadlessLineTest, ExchangeOnThePty)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600)) << static_cast<int>(line.LastError().Error);
    // Both ends of a pty share their terminal settings, so the master shows the speed set on the
    // slave. A failed read becomes 0 and fails the comparison.
    EXPECT_EQ(ReadLineSpeed(FPty.Master()).value_or(0), 9600u);

    // The device answers once the whole request is there.
    auto device = std::async(std::launch::async, [&] {
        const auto request = FPty.Read(8);
        FPty.Write(Bytes(Answer('H', "0")));
        return request;
    });
    EXPECT_EQ(line.Exchange("H05"), "0");
    // After the leading 0 come the checksum, the address 90 49, the letter H, the length byte, one
    // data byte and the mask. The checksum is the low byte of the sum of what follows it: 90 + 49
    // + 48 + C0 + 85 + FF = 365 in hex, so 65.
    EXPECT_EQ(device.get(), Bytes(std::string("\x00\x65\x90\x49\x48\xC0\x85\xFF", 8)));
    EXPECT_EQ(line.AnswerShownText(), "0");
    // The rendering begins at the checksum, so index 5 is the first data byte.
    EXPECT_EQ(line.CharRenderingText().substr(5, 1), "0");
    EXPECT_FALSE(line.CommandExchange().WaitingAnswer());

    line.SetLineSpeed(57600);
    EXPECT_EQ(ReadLineSpeed(FPty.Master()).value_or(0), 57600u);
}

TEST_F(HeadlessLineTest, AddressAndCommutator)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));
    line.SetAnswerTimeoutMs(50);
    line.SetAddress(0x1234);
    EXPECT_EQ(line.Exchange("j"), "??");
    // The letter j has bit 0x20 set, so no length, data or mask follows it: five bytes, with 12 +
    // 34 + 6A = B0 as the checksum.
    EXPECT_EQ(FPty.Read(5), Bytes(std::string("\x00\xB0\x12\x34\x6A", 5)));
    line.SetAddress(0x9049);
    line.SetCommutator(true);
    line.Exchange("j");
    // The commutator puts 00 FF FF in front of the five-byte packet; 90 + 49 + 6A = 143 in hex
    // leaves 43.
    EXPECT_EQ(FPty.Read(8), Bytes(std::string("\x00\xFF\xFF\x00\x43\x90\x49\x6A", 8)));
}

TEST_F(HeadlessLineTest, SilentDeviceLeavesThePlaceholders)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));
    line.SetAnswerTimeoutMs(150);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Exchange("j"), "??");
    const auto waited = std::chrono::steady_clock::now() - start;
    // Only a lower bound, since a busy machine may stretch the wait.
    EXPECT_GE(waited, 150ms);
    EXPECT_EQ(line.AnswerShownText(), "?");
    EXPECT_EQ(line.HexRenderingText(), "TOD:???");
    EXPECT_EQ(line.CharRenderingText(), "TOA:???");
    EXPECT_TRUE(line.CommandExchange().WaitingAnswer());
}

TEST_F(HeadlessLineTest, OpenFailuresSayWhy)
{
    const std::string missing = "/nonexistent/korvana-no-such-port";
    const std::string plainFile = testing::TempDir() + "korvana-headless-plain-file";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Open() meets it.
    std::ofstream(plainFile) << "not a line";

    // Stays open through the loop, which is what makes the second case Busy.
    THeadlessLine holder;
    ASSERT_TRUE(holder.Open(FPty.SlavePath(), 9600));

    const struct {
        const char *Name;
        std::string Device;
        TPortError Error;
    } cases[] = {
        {"missing", missing, TPortError::NotFound},
        {"busy", FPty.SlavePath(), TPortError::Busy},
        {"not a terminal", plainFile, TPortError::NotATerminal},
        {"not a COM name the window knows", "COM0", TPortError::NotFound},
    };
    for (const auto &c : cases) {
        THeadlessLine line;
        EXPECT_FALSE(line.Open(c.Device, 9600)) << c.Name;
        EXPECT_FALSE(line.IsOpen()) << c.Name;
        EXPECT_EQ(line.LastError().Error, c.Error) << c.Name;
        line.SetAnswerTimeoutMs(20);
        EXPECT_EQ(line.Exchange("j"), "??") << c.Name;  // nothing to send on, the wait runs out
    }
    std::remove(plainFile.c_str());
}

TEST_F(HeadlessLineTest, ComNameMapsAsInTheWindow)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open("COM9", 9600));  // KORVANA_COM9 names the pty
    line.SetAnswerTimeoutMs(50);
    line.Exchange("j");
    EXPECT_EQ(FPty.Read(5).size(), 5u);
}

TEST_F(HeadlessLineTest, ReleaseLetsTheLineGoAsFound)
{
    // Differs from both speeds used below, so reading 4800 after Release() shows that the speed
    // found at Open() came back.
    ASSERT_TRUE(SetLineSpeed(FPty.Master(), 4800));
    {
        THeadlessLine line;
        ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));
        line.SetLineSpeed(57600);
        line.Release();
        EXPECT_FALSE(line.IsOpen());
        EXPECT_EQ(ReadLineSpeed(FPty.Master()).value_or(0), 4800u);
        ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));  // lock and hold are gone
    }
    // The destructor releases too.
    THeadlessLine again;
    // A line still held would be refused as Busy, so success shows that the destructor let it go.
    EXPECT_TRUE(again.Open(FPty.SlavePath(), 9600));
}

// After a hang-up nothing more goes out and every wait runs to its end,
// blocking, not spinning on the hang-up.
TEST_F(HeadlessLineTest, HangUpEndsTheWaitAndLaterWaitsBlock)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));
    // Twice the 30 s limit checked below, so finishing within it shows that the hang-up ended the
    // wait, not the timeout.
    line.SetAnswerTimeoutMs(60000);
    auto device = std::async(std::launch::async, [&] {
        FPty.Read(5);
        FPty.CloseMaster();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Exchange("j"), "??");
    device.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(line.HungUp());

    line.SetAnswerTimeoutMs(1000);
    const double cpuBefore = ThreadCpuSeconds();
    const auto waitStart = std::chrono::steady_clock::now();
    EXPECT_EQ(line.Exchange("j"), "??");
    EXPECT_GE(std::chrono::steady_clock::now() - waitStart, 1000ms);
    // Spinning through the 1000 ms wait would burn close to a second of CPU time, far above this
    // limit.
    EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.1);
}

// Stop from another thread ends a long wait at once; nothing more is sent.
TEST_F(HeadlessLineTest, StopEndsTheWaitFromAnotherThread)
{
    THeadlessLine line;
    ASSERT_TRUE(line.Open(FPty.SlavePath(), 9600));
    line.SetAnswerTimeoutMs(60000);
    // Declared after the line, so destroyed before it. A future from std::async waits for its
    // thread in its destructor, so the line cannot go away while the exchange still uses it.
    auto exchange = std::async(std::launch::async, [&] {
        try {
            line.Exchange("j");
        } catch (const TLineStopped &) {
            return true;
        }
        return false;
    });
    EXPECT_EQ(FPty.Read(5).size(), 5u);  // the request is out and its wait runs
    const auto stopped = std::chrono::steady_clock::now();
    line.Stop();
    ASSERT_EQ(exchange.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(exchange.get());
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 30s);
    EXPECT_TRUE(line.Stopped());

    // The stop stays in force, so a new exchange throws as well. The first request was already
    // read above, so a byte pending after the pause would come from this one.
    EXPECT_THROW(line.Exchange("j"), TLineStopped);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(FPty.Pending().empty());
}

}  // namespace
