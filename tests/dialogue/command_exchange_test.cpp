// The command exchange core against a scripted host: the working storage at
// each step, the answer cut, the timeout, late answers, the line lost and
// answers that come in pieces.

#include "tests/dialogue/FakeExchangeHost.h"

#include "protocol/WireFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<TLineEvent>;

// The device answers every line with one answer packet carrying data.
std::function<TEvents(const std::string &)> AnswersWith(const std::string &data, std::uint8_t command = 'H')
{
    return [data, command](const std::string &) { return TEvents{ChunkEvent(AnswerPacket(command, data))}; };
}

// A host that holds the storage back shows it at ExchangeEnded: that comes
// also when the send throws, and the exception still reaches the caller.
TEST(CommandExchangeCore, ASendThatThrowsStillEndsTheExchange)
{
    TFakeExchangeHost host;
    host.SendThrows = true;
    EXPECT_THROW(host.Send("j"), std::runtime_error);
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"began", "start 2500", "send 9049j", "ended"}));
    EXPECT_EQ(host.Answer.Text(), "???");
}

TEST(CommandExchangeCore, AnswerRunsThroughTheStorageInOrder)
{
    TFakeExchangeHost host;
    host.Device = AnswersWith("0");
    EXPECT_EQ(host.Send("H05"), "0");

    // The placeholders are in place and the timer runs before the line goes out.
    ASSERT_EQ(host.Sent, std::vector<std::string>{"9049H05"});
    EXPECT_EQ(host.AnswerAtSend[0], "???");
    EXPECT_EQ(host.HexAtSend[0], "TOD:???");
    EXPECT_EQ(host.CharAtSend[0], "TOA:???");
    EXPECT_EQ(host.Calls,
              (std::vector<std::string>{"began", "start 2500", "send 9049H05", "wait", "stop", "ended"}));
    EXPECT_EQ(host.Frames[0], std::string("\x00\x65\x90\x49\x48\xC0\x85\xFF", 8));

    // The storage holds the answer's renderings, the answer edit its first character.
    const TLPacket &last = host.Exchange.Line().LastPacket();
    EXPECT_EQ(host.Hex.Text(), last.HexText);
    EXPECT_EQ(host.Char.Text(), last.CharText.substr(0, last.CharText.find('\0')));
    EXPECT_EQ(host.Answer.Text(), "0");
    EXPECT_FALSE(host.Exchange.WaitingAnswer());
}

TEST(CommandExchangeCore, AnswerTextIsCutFromTheCharacterRendering)
{
    const struct {
        const char *Name;
        std::string Wire;
        std::string Answer;
        int Shown;
        std::string AnswerShown;
    } cases[] = {
        {"one character, mask byte 0", AnswerPacket('G', "0"), "0", 1, "0"},
        {"sixteen characters", AnswerPacket('G', "ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP", 1, "A"},
        {"more shown", AnswerPacket('G', "ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP", 3, "ABC"},
        {"none shown", AnswerPacket('G', "AB"), "AB", 0, ""},
        {"a negative count shows none", AnswerPacket('G', "AB"), "AB", -2, ""},
        {"high bit sets the mask byte", AnswerPacket('G', "a\xC1z"), std::string("a\xC1z") + '\x02', 1, "a"},
        {"NUL first", AnswerPacket('G', std::string("\0AB", 3)), "", 1, ""},
        {"NUL further on", AnswerPacket('G', std::string("AB\0CD", 5)), "AB", 1, "A"},
        {"short packet: no data", DevicePacket(0x0901, 'j', ""), "", 1, ""},
    };
    for (const auto &c : cases) {
        TFakeExchangeHost host;
        host.Device = [&c](const std::string &) { return TEvents{ChunkEvent(c.Wire)}; };
        EXPECT_EQ(host.Send("G07", c.Shown), c.Answer) << c.Name;
        EXPECT_EQ(host.Answer.Text(), c.AnswerShown) << c.Name;
    }
}

TEST(CommandExchangeCore, CommandLineIsTheAddressFollowedByTheCommand)
{
    const struct {
        std::string Address;
        std::string Command;
        std::string Line;
    } cases[] = {
        {"9049", "j", "9049j"},
        {"904912", "j", "9049j"},  // four characters at most
        {"90", "j", "90j"},
        {"", "H05", "H05"},
        {"9049", std::string("L12") + '\0' + "34", "9049L12"},  // a NUL ends the line
    };
    for (const auto &c : cases) {
        TFakeExchangeHost host;
        host.Address = c.Address;
        host.Send(c.Command);
        EXPECT_EQ(host.Sent, std::vector<std::string>{c.Line}) << c.Address;
    }
}

TEST(CommandExchangeCore, NoAnswerLeavesThePlaceholders)
{
    TFakeExchangeHost host;
    EXPECT_EQ(host.Send("j"), "??");
    EXPECT_EQ(host.Answer.Text(), "?");
    EXPECT_EQ(host.Hex.Text(), "TOD:???");
    EXPECT_EQ(host.Char.Text(), "TOA:???");
    EXPECT_TRUE(host.Exchange.WaitingAnswer());  // until the next request
    EXPECT_FALSE(host.AnswerTimerRunning());
}

TEST(CommandExchangeCore, TimeoutIsTheExchangesOwn)
{
    TFakeExchangeHost host;
    host.Exchange.SetAnswerTimeoutMs(150);
    host.Send("j");
    ASSERT_GE(host.Calls.size(), 2u);
    EXPECT_EQ(host.Calls[1], "start 150");
}

TEST(CommandExchangeCore, WhatEndsAWait)
{
    const struct {
        const char *Name;
        TEvents During;
        std::string Answer;
        std::size_t Waits;
    } cases[] = {
        {"the answer", {ChunkEvent(AnswerPacket('H', "0"))}, "0", 1},
        {"the timer tick", {TickEvent(), ChunkEvent(AnswerPacket('H', "0"))}, "??", 1},
        {"the line lost", {LostEvent(), ChunkEvent(AnswerPacket('H', "0"))}, "??", 1},
        // A packet from an address that does not answer is no answer.
        {"a packet from elsewhere", {ChunkEvent(DevicePacket(0x9049, 'H', "0"))}, "??", 2},
        {"an empty chunk", {ChunkEvent(""), ChunkEvent(AnswerPacket('H', "1"))}, "1", 2},
        {"noise first", {ChunkEvent("\x11\x22\x33"), ChunkEvent(AnswerPacket('H', "2"))}, "2", 2},
    };
    for (const auto &c : cases) {
        TFakeExchangeHost host;
        host.Device = [&c](const std::string &) { return c.During; };
        EXPECT_EQ(host.Send("H05"), c.Answer) << c.Name;
        EXPECT_EQ(host.Waits, c.Waits) << c.Name;
    }
}

// An answer arrives in pieces of every size: the same answer every time.
TEST(CommandExchangeCore, AnswerInPiecesOfEverySize)
{
    const std::string wire = AnswerPacket('G', "ABCDEFGHIJKLMNOP");
    for (std::size_t piece = 1; piece <= wire.size(); ++piece) {
        TFakeExchangeHost host;
        host.Device = [&](const std::string &) {
            TEvents events;
            for (std::size_t at = 0; at < wire.size(); at += piece)
                events.push_back(ChunkEvent(wire.substr(at, piece)));
            return events;
        };
        EXPECT_EQ(host.Send("G01"), "ABCDEFGHIJKLMNOP") << "pieces of " << piece;
        EXPECT_EQ(host.Waits, (wire.size() + piece - 1) / piece) << "pieces of " << piece;
    }
}

// Pieces cut at random places, several exchanges in a row on one line.
TEST(CommandExchangeCore, ExchangesInARowWithRandomCuts)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    TFakeExchangeHost host;
    int n = 0;
    host.Device = [&](const std::string &) {
        const std::string wire = AnswerPacket('N', std::to_string(n));
        TEvents events;
        for (std::size_t at = 0; at < wire.size();) {
            const std::size_t piece = 1 + random() % 5;
            events.push_back(ChunkEvent(wire.substr(at, piece)));
            at += piece;
        }
        return events;
    };
    for (n = 0; n < 200; ++n)
        ASSERT_EQ(host.Send("N00"), std::to_string(n));
}

// Two packets in one chunk: the receiver completes the second as well, and
// the last packet is the second.
TEST(CommandExchangeCore, TwoAnswersInOneChunkLeaveTheSecond)
{
    TFakeExchangeHost host;
    host.Device = [](const std::string &) {
        return TEvents{ChunkEvent(AnswerPacket('H', "1") + AnswerPacket('H', "2"))};
    };
    EXPECT_EQ(host.Send("H05"), "2");
}

// Outside an update, a late answer ends the next wait with its renderings.
TEST(CommandExchangeCore, LateAnswerOutsideAnUpdateEndsTheNextWait)
{
    TFakeExchangeHost host;
    int sent = 0;
    host.Device = [&](const std::string &) {
        ++sent;
        if (sent == 1)
            return TEvents{TickEvent()};
        return TEvents{ChunkEvent(AnswerPacket('G', "late")), ChunkEvent(AnswerPacket('G', "mine"))};
    };
    EXPECT_EQ(host.Send("G01"), "??");
    EXPECT_EQ(host.Send("G02"), "late");
    EXPECT_EQ(host.Exchange.LateAnswers().LateAnswers(), 0u);
}

// An update's device that repeats its letters: "j" and "I" are answered
// "0", "H05" times out, and every other request is answered with onOther's
// events (where the late answer of "H05" comes).
std::function<TEvents(const std::string &)> UpdateDeviceSilentOnH(TEvents onOther)
{
    return [onOther](const std::string &line) {
        switch (line[4]) {
        case 'j': return TEvents{ChunkEvent(AnswerPacket('j', "0"))};
        case 'I': return TEvents{ChunkEvent(AnswerPacket('I', "0"))};
        case 'H': return TEvents{TickEvent()};
        default: return onOther;
        }
    };
}

// In an update whose device repeats its letters, an answer of a request
// that timed out is counted and ends no wait; the storage keeps the placeholders.
TEST(CommandExchangeCore, LateAnswerInAnUpdateIsCountedAndSkipped)
{
    TFakeExchangeHost host;
    // The answer of "H05" comes during the wait of "G07", before the key.
    host.Device =
        UpdateDeviceSilentOnH({ChunkEvent(AnswerPacket('H', "0")), ChunkEvent(AnswerPacket('G', "KEY"))});
    host.Exchange.BeginRun();
    EXPECT_EQ(host.Send("j"), "0");
    EXPECT_EQ(host.Send("I01020304"), "0");
    EXPECT_EQ(host.Send("H05"), "??");
    const std::size_t waitsBefore = host.Waits;
    EXPECT_EQ(host.Send("G07"), "KEY");
    EXPECT_EQ(host.Waits - waitsBefore, 2u);  // the late answer did not end the wait
    EXPECT_EQ(host.Exchange.LateAnswers().LateAnswers(), 1u);
    EXPECT_TRUE(host.Exchange.LateAnswers().Holds());
    host.Exchange.EndRun();
    EXPECT_FALSE(host.Exchange.LateAnswers().Holds());
}

// A late answer and the awaited one in one chunk, in either order: the late
// one is counted and skipped, and the awaited one ends the wait with its own
// renderings, also when the late one completes after it.
TEST(CommandExchangeCore, LateAnswerAndTheAwaitedOneInOneChunk)
{
    const std::string late = AnswerPacket('H', "0");
    const std::string awaited = AnswerPacket('G', "KEY");
    for (const std::string &chunk : {late + awaited, awaited + late}) {
        TFakeExchangeHost host;
        host.Device = UpdateDeviceSilentOnH({ChunkEvent(chunk)});
        host.Exchange.BeginRun();
        host.Send("j");
        host.Send("I01020304");
        host.Send("H05");
        EXPECT_EQ(host.Send("G07"), "KEY") << (chunk == late + awaited ? "late first" : "late second");
        EXPECT_EQ(host.Exchange.LateAnswers().LateAnswers(), 1u);
    }
}

// The late answer alone during a wait: the wait runs into its timeout with
// the placeholders untouched.
TEST(CommandExchangeCore, LateAnswerAloneLeavesThePlaceholders)
{
    TFakeExchangeHost host;
    host.Device = UpdateDeviceSilentOnH({ChunkEvent(AnswerPacket('H', "0"))});  // late, for "H05"
    host.Exchange.BeginRun();
    host.Send("j");
    host.Send("I01020304");
    host.Send("H05");
    EXPECT_EQ(host.Send("G07"), "??");
    EXPECT_EQ(host.Hex.Text(), "TOD:???");
    EXPECT_EQ(host.Char.Text(), "TOA:???");
    EXPECT_EQ(host.Exchange.LateAnswers().LateAnswers(), 1u);
}

// During an update whose device repeats its letters, only the waiting
// request's letter ends its wait: a stray copy of a block's answer before
// the device refuses "m" is counted, and "m" gets its own answer.
TEST(CommandExchangeCore, StrayAnswerBeforeARefusalIsNotTaken)
{
    TFakeExchangeHost host;
    host.Device = [](const std::string &line) {
        switch (line[4]) {
        case 'm': return TEvents{ChunkEvent(AnswerPacket('N', "0")), ChunkEvent(AnswerPacket('m', "2"))};
        default: return TEvents{ChunkEvent(AnswerPacket(static_cast<std::uint8_t>(line[4]), "0"))};
        }
    };
    host.Exchange.BeginRun();
    EXPECT_EQ(host.Send("j"), "0");
    EXPECT_EQ(host.Send("I01020304"), "0");
    EXPECT_EQ(host.Send("N000102030405060708090A0B0C0D0E0F"), "0");
    EXPECT_EQ(host.Send("m"), "2");
    EXPECT_EQ(host.Exchange.LateAnswers().LateAnswers(), 1u);
}

// A notification handled after the next send, before anything answered that
// send, gives the cleared last packet's empty renderings: an earlier "0"
// never confirms the later request. With letters repeated or not.
TEST(CommandExchangeCore, NotificationHandledAfterTheNextSendGivesNoText)
{
    for (const bool inRun : {false, true}) {
        SCOPED_TRACE(inRun ? "in an update" : "outside an update");
        TFakeExchangeHost host;
        int blocks = 0;
        host.Device = [&](const std::string &line) {
            if (line[4] == 'N' && ++blocks == 2)
                return TEvents{ReplayEvent()};
            return TEvents{ChunkEvent(AnswerPacket(static_cast<std::uint8_t>(line[4]), "0"))};
        };
        if (inRun)
            host.Exchange.BeginRun();
        EXPECT_EQ(host.Send("j"), "0");
        EXPECT_EQ(host.Send("I01020304"), "0");
        EXPECT_EQ(host.Send("N00"), "0");
        EXPECT_EQ(host.Send("N01"), "");
        EXPECT_EQ(host.Char.Text(), "");
        EXPECT_EQ(host.Hex.Text(), "");
        EXPECT_EQ(host.Exchange.LateAnswers().Holds(), inRun);
    }
}

// The receive path of one chunk, as the terminal and the headless line take it.
TEST(PacketLineReceive, ChunkReceipts)
{
    TOwnPacketRecords records;
    TPacketLine line = records.Line();
    const std::string answer = AnswerPacket('H', "0");
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(answer.data());

    EXPECT_FALSE(line.ReceiveChunk(bytes, 0).Taken);
    EXPECT_FALSE(line.ReceiveChunk(nullptr, 5).Taken);
    EXPECT_FALSE(line.ReceiveChunk(bytes, 65535).Taken);  // never a chunk, whatever it holds

    const TChunkReceipt first = line.ReceiveChunk(bytes, 3);
    EXPECT_TRUE(first.Taken && first.Stored);
    EXPECT_EQ(first.Queued, 3);
    EXPECT_FALSE(first.PacketReady);

    const auto rest = static_cast<std::uint32_t>(answer.size() - 3);
    const TChunkReceipt second = line.ReceiveChunk(bytes + 3, rest);
    EXPECT_TRUE(second.PacketReady);
    EXPECT_TRUE(second.Answer);
    EXPECT_EQ(second.Command, 'H');
    EXPECT_EQ(line.LastPacket().CharText.substr(5, 1), "0");

    const std::string other = DevicePacket(0x1234, 'H', "0");
    const TChunkReceipt elsewhere = line.ReceiveChunk(reinterpret_cast<const std::uint8_t *>(other.data()),
                                                      static_cast<std::uint32_t>(other.size()));
    EXPECT_TRUE(elsewhere.PacketReady);  // copied into the last packet all the same
    EXPECT_FALSE(elsewhere.Answer);

    line.ClearLastPacket();
    EXPECT_TRUE(line.LastPacket().CharText.empty());
}

// Line noise: random bytes, every 64th one a frame start, so the receiver
// keeps finding short-lived packets and each pass reads only one of them.
std::vector<std::uint8_t> LineNoise(std::mt19937 &random, std::size_t count)
{
    std::vector<std::uint8_t> noise(count);
    for (std::size_t i = 0; i < count; ++i)
        noise[i] = i % 64 == 0 ? 0x00 : static_cast<std::uint8_t>(random());
    return noise;
}

// More noise than the FIFO holds, in chunks as a receive thread reads them,
// then the device's answer on a quiet line: the answer arrives, and the
// packets of the noise the FIFO gave up are not delivered with it.
struct TFloodCase {
    const char *Name;
    std::size_t Bytes;
    std::size_t ChunkMin, ChunkMax;
};

TEST(PacketLineReceive, AnswerAfterNoiseThatOverfilledTheFifo)
{
    const TFloodCase cases[] = {
        {"2 MiB in 4 KiB reads", 2u << 20, 4096, 4096},
        {"just past full", FifoCapacity + 8192, 4096, 4096},
        {"12 MiB in reads of any size", 12u << 20, 1, 16384},
    };
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (const TFloodCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOwnPacketRecords records;
        TPacketLine line = records.Line();
        const std::vector<std::uint8_t> noise = LineNoise(random, c.Bytes);
        for (std::size_t at = 0; at < noise.size();) {
            const std::size_t piece =
                std::min(noise.size() - at, c.ChunkMin + random() % (c.ChunkMax - c.ChunkMin + 1));
            line.ReceiveChunk(noise.data() + at, static_cast<std::uint32_t>(piece));
            at += piece;
        }
        for (const char *data : {"0", "1"}) {
            const std::string answer = AnswerPacket('j', data);
            std::vector<std::string> delivered;
            const TChunkReceipt receipt =
                line.ReceiveChunk(reinterpret_cast<const std::uint8_t *>(answer.data()),
                                  static_cast<std::uint32_t>(answer.size()),
                                  [&](const TLPacket &packet) { delivered.push_back(packet.CharText); });
            EXPECT_TRUE(receipt.Answer) << "answer " << data;
            ASSERT_EQ(delivered.size(), 1u) << "answer " << data;
            EXPECT_EQ(delivered[0].substr(5, 1), data);
            EXPECT_EQ(receipt.Queued, answer.size()) << "answer " << data;
        }
    }
}

// The program's line and its copies work on the three global records.
TEST(PacketLineReceive, ProgramLineIsTheGlobalRecords)
{
    ResetPacketRecord(RxPacket);
    ResetPacketRecord(LastPacket);
    TPacketLine line;
    const std::string answer = AnswerPacket('H', "7");
    line.ReceiveChunk(reinterpret_cast<const std::uint8_t *>(answer.data()),
                      static_cast<std::uint32_t>(answer.size()));
    EXPECT_EQ(&line.LastPacket(), &LastPacket);
    EXPECT_EQ(LastPacket.CharText.substr(5, 1), "7");
    EXPECT_EQ(TPacketLine().ReceiveBuffer(), RxPacket.Fifo.Buffer);
}

}  // namespace
