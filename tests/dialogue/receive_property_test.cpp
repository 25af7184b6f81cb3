// A property of the receive path on recorded dialogues: however each answer's
// bytes are cut into reads, every request gets the answer text it gets when
// each answer comes whole. The dialogues are an update's requests and what
// the simulated device writes after each: noise, a late answer now and then,
// the answer, packets from another address behind it.

#include "tests/dialogue/FakeExchangeHost.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<TLineEvent>;

struct TRecordedExchange {
    std::string Command;
    std::string Bytes;  // what the device wrote after the request
};

// Random non-zero bytes: nothing the receiver takes while it waits for a frame start.
std::string LooseNoise(std::mt19937 &random, std::size_t count)
{
    std::uniform_int_distribution<int> byte(1, 255);
    std::string noise;
    for (std::size_t i = 0; i < count; ++i)
        noise.push_back(static_cast<char>(byte(random)));
    return noise;
}

// Frames of line noise, each a frame start and 63 non-zero bytes, never an
// answering address where a packet's address would be.
std::string FramedNoise(std::mt19937 &random, std::size_t frames)
{
    std::string noise;
    for (std::size_t f = 0; f < frames; ++f) {
        std::string frame = '\0' + LooseNoise(random, 63);
        if (frame[2] == '\x09' || frame[2] == '\x01')
            frame[2] = static_cast<char>(frame[2] | 0x80);
        noise += frame;
    }
    return noise;
}

std::string RandomText(std::mt19937 &random, std::size_t length)
{
    std::uniform_int_distribution<int> character(0x21, 0x7E);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>(character(random)));
    return text;
}

std::vector<std::string> UpdateCommands(std::mt19937 &random)
{
    std::vector<std::string> commands = {"j",   "I01020304", "H05", "G07", "G01",
                                         "G02", "G03",       "G04", "G05", "G06"};
    for (int block = 1; block <= 60; ++block) {
        commands.push_back("N" + std::string(32, "0123456789ABCDEF"[random() % 16]));
        if (block % 13 == 0)
            commands.push_back("L" + RandomText(random, 16));
        if (block % 17 == 0)
            commands.push_back("k");
    }
    commands.push_back("m");
    commands.push_back("H05");
    return commands;
}

// What the device writes after each request of one update.
std::vector<TRecordedExchange> RecordDialogue(std::mt19937 &random)
{
    static TAnswerEncoder encoder;
    std::vector<TRecordedExchange> dialogue;
    bool opened = false;
    for (const std::string &command : UpdateCommands(random)) {
        const auto letter = static_cast<std::uint8_t>(command[0]);
        std::string bytes = LooseNoise(random, random() % 24);
        if (random() % 4 == 0)
            bytes += FramedNoise(random, 1 + random() % 6);
        // Once the opening is done, now and then a late answer of another letter first.
        if (opened && random() % 8 == 0)
            bytes += encoder.Encode(DefaultAnswerAddress, letter == 'L' ? 'N' : 'L', "0", false);
        const std::string data = command[0] == 'G' ? RandomText(random, 1 + random() % 16) : "0";
        bytes += encoder.Encode(random() % 2 ? 0x0901 : 0x0102, letter, data, random() % 16 == 0);
        for (unsigned k = random() % 4; k > 0; --k)
            bytes += k % 2 ? encoder.EncodeShort(0x9049, 'h')
                           : encoder.Encode(0x9049, 'H', RandomText(random, 3), false);
        if (random() % 3 == 0)
            bytes += LooseNoise(random, random() % 8);
        dialogue.push_back({command, bytes});
        opened = opened || command[0] == 'I';
    }
    return dialogue;
}

// The bytes in pieces: anywhere from whole to byte by byte.
TEvents Cut(const std::string &bytes, std::mt19937 *random)
{
    if (random == nullptr)
        return {ChunkEvent(bytes)};
    TEvents events;
    const bool byteByByte = (*random)() % 8 == 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t piece = byteByByte ? 1 : 1 + (*random)() % (bytes.size() - at);
        events.push_back(ChunkEvent(bytes.substr(at, piece)));
        at += piece;
    }
    return events;
}

// The answer text of every request, with each answer whole or cut by random.
std::vector<std::string> Play(const std::vector<TRecordedExchange> &dialogue, std::mt19937 *random)
{
    TFakeExchangeHost host;
    std::size_t next = 0;
    host.Device = [&](const std::string &) { return Cut(dialogue.at(next++).Bytes, random); };
    host.Exchange.BeginRun();
    std::vector<std::string> answers;
    for (const TRecordedExchange &exchange : dialogue)
        answers.push_back(host.Send(exchange.Command));
    host.Exchange.EndRun();
    return answers;
}

TEST(ReceiveProperty, AnyCutOfTheAnswersGivesTheSameAnswerTexts)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int run = 0; run < 40; ++run) {
        const std::vector<TRecordedExchange> dialogue = RecordDialogue(random);
        const std::vector<std::string> whole = Play(dialogue, nullptr);
        ASSERT_EQ(whole.size(), dialogue.size());
        // Whole, every request got its own answer: the late ones were skipped.
        for (std::size_t i = 0; i < dialogue.size(); ++i) {
            if (dialogue[i].Command[0] != 'G') {
                ASSERT_EQ(whole[i], "0") << "run " << run << ", request " << i << " " << dialogue[i].Command;
            }
        }
        for (int cut = 0; cut < 5; ++cut)
            ASSERT_EQ(Play(dialogue, &random), whole) << "run " << run << ", cut " << cut;
    }
}

}  // namespace
