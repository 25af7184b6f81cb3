// The simulator as the tool meets it: a child process behind a pty.

#include "SimLineClient.h"

#include "protocol/HexFifo.h"
#include "sim/DeviceIdentity.h"
#include "sim/LinePacer.h"
#include "sim/LineSpeed.h"
#include "sim/harness/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

const std::string Block1 = "000102030405060708090A0B0C0D0E0F";
const std::string Block2 = "80FF7F0102030490101112131415167E";

class Simulator : public ::testing::Test {
protected:
    void Start(const QStringList &arguments = {})
    {
        ASSERT_TRUE(sim.Start(arguments)) << sim.ErrorText().toStdString();
        line = std::make_unique<TSimLineClient>(sim.SlavePath().toStdString());
        ASSERT_TRUE(line->IsOpen());
    }

    // One request and the text of the answer that comes back ("" when none does).
    std::string Exchange(const std::string &command)
    {
        line->Send("9049" + command);
        const auto answer = line->ReadAnswer();
        return answer ? answer->Text : std::string("<no answer>");
    }

    TSimulatorProcess sim;
    std::unique_ptr<TSimLineClient> line;
};

TEST_F(Simulator, AnswersAndReportsAnUpdateOpening)
{
    Start();
    std::size_t sent = 0;
    EXPECT_EQ(Exchange("j"), "0");
    sent += 5;
    line->Send("9049I0A0B0C0D", true);  // behind the commutator prefix 00 FF FF 00
    sent += 4 + 10;
    ASSERT_EQ(line->ReadAnswer()->Text, "0");
    EXPECT_EQ(Exchange("H05"), "0");
    sent += 8;
    ASSERT_TRUE(SetLineSpeed(line->Fd(), 57600));
    const TIdentityKey key = TDeviceIdentity::Defaults().Key;
    EXPECT_EQ(Exchange("G07"), std::string(key.begin(), key.end()));
    sent += 8;
    EXPECT_EQ(Exchange("N" + Block1), "0");
    EXPECT_EQ(Exchange("N" + Block2), "0");
    sent += 2 * 24;
    // A corrupted request is counted, not answered: the next answer is the k's.
    std::string corrupt = std::string(1, '\0') + "\x44\x90\x49\x6A";
    line->WriteRaw(corrupt);
    sent += corrupt.size();
    EXPECT_EQ(Exchange("k"), "0");
    sent += 5;

    const auto report = sim.Stop();
    ASSERT_TRUE(report) << sim.ErrorText().toStdString();
    EXPECT_EQ(report->reason, "terminated");
    EXPECT_EQ(report->commands, QStringList({"j", "I0A0B0C0D", "H05", "G07", "N", "N", "k"}));
    EXPECT_EQ(report->speeds, QList<qint64>({9600, 9600, 9600, 57600, 57600, 57600, 57600}));
    EXPECT_EQ(report->iParams, QStringList({"0A0B0C0D"}));
    EXPECT_EQ(report->image, QByteArray::fromHex(QByteArray::fromStdString(Block1 + Block2)));
    EXPECT_EQ(report->blocks, 2);
    EXPECT_TRUE(report->blocksInOrder);
    EXPECT_EQ(report->Count("N"), 2);
    EXPECT_EQ(report->Count("G"), 1);
    EXPECT_EQ(report->Count("k"), 1);
    EXPECT_EQ(report->badChecksums, 1);
    EXPECT_EQ(report->bytesReceived, static_cast<qint64>(sent));
}

TEST_F(Simulator, FullUpdateSequenceIsRecordedInOrder)
{
    Start();
    std::string image;
    auto exchange = [&](const std::string &command) { ASSERT_EQ(Exchange(command), "0") << command; };
    exchange("j");
    exchange("I01020304");
    exchange("H05");
    ASSERT_TRUE(SetLineSpeed(line->Fd(), 57600));
    for (int item = 1; item <= 7; ++item)
        Exchange("G0" + std::to_string(item));
    for (int block = 1; block <= 7680; ++block) {
        std::string hex;
        for (int i = 0; i < 16; ++i) {
            const auto byte = static_cast<std::uint8_t>((block * 7 + i * 13) & 0xFF);
            image.push_back(static_cast<char>(byte));
            hex += ByteToHex(byte);
        }
        exchange("N" + hex);
        if (block % 65 == 0)
            exchange("L0000000000000000");
        if (block % 76 == 0)
            exchange("k");
    }
    exchange("m");
    exchange("H05");

    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->commands.size(), 7911);
    EXPECT_EQ(report->Count("N"), 7680);
    EXPECT_EQ(report->Count("L"), 118);
    EXPECT_EQ(report->Count("k"), 101);
    EXPECT_EQ(report->Count("G"), 7);
    EXPECT_EQ(report->image, QByteArray::fromStdString(image));
    EXPECT_TRUE(report->blocksInOrder);
    EXPECT_EQ(report->speeds.count(57600), 7911 - 3);
}

TEST_F(Simulator, ReportOnRequestLeavesItRunning)
{
    Start();
    EXPECT_EQ(Exchange("j"), "0");
    const auto early = sim.RequestReport();
    ASSERT_TRUE(early) << sim.ErrorText().toStdString();
    EXPECT_EQ(early->reason, "running");
    EXPECT_EQ(early->commands, QStringList({"j"}));
    EXPECT_EQ(Exchange("m"), "0");
    const auto last = sim.Stop();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->commands, QStringList({"j", "m"}));
}

TEST_F(Simulator, SilentCommandsGetNoAnswer)
{
    Start({"--silent", "HL"});
    line->Send("9049H05");
    line->Send("9049L0102");
    // The first answer to arrive is the one to "j".
    EXPECT_EQ(Exchange("j"), "0");
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->commands, QStringList({"H05", "L0102", "j"}));
}

TEST_F(Simulator, SilentAtTheKthRequestOnly)
{
    Start({"--silent", "L:2", "--silent", "H:1"});
    line->Send("9049H05");
    line->Send("9049L0102");
    line->Send("9049L0304");
    // The answers come in order: the first "L", then "j"; the first "H05" and
    // the second "L" get none, the second "H05" is answered again.
    const auto first = line->ReadAnswer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Command, 'L');
    EXPECT_EQ(Exchange("j"), "0");
    EXPECT_EQ(Exchange("H05"), "0");
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->commands, QStringList({"H05", "L0102", "L0304", "j", "H05"}));
}

TEST_F(Simulator, WrongAnswerAtTheKthRequest)
{
    Start({"--wrong", "N:2", "--wrong", "k:1"});
    EXPECT_EQ(Exchange("N" + Block1), "0");
    EXPECT_EQ(Exchange("N" + Block1), "1");
    EXPECT_EQ(Exchange("k"), "1");
    EXPECT_EQ(Exchange("N" + Block2), "0");
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    // The tool went on past the refused block.
    EXPECT_FALSE(report->blocksInOrder);
}

TEST_F(Simulator, AnswersFromAnotherAddressAreNoAnswers)
{
    Start({"--from", "9049"});
    line->Send("9049j");
    const auto answer = line->ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Address, 0x9049);
    EXPECT_FALSE(answer->IsAnswer);
}

// One fixed letter on every answer; a lower-case one with bit 7 set, which the
// receiver clears again.
TEST_F(Simulator, LetterReplacesTheCommandOfEveryAnswer)
{
    for (const char letter : {'H', 'q'}) {
        Start({"--letter", QString(QLatin1Char(letter))});
        for (const char *request : {"j", "I0102A0FF", "G07"}) {
            line->Send(std::string("9049") + request);
            const auto answer = line->ReadAnswer();
            ASSERT_TRUE(answer) << request;
            EXPECT_EQ(answer->Command, letter) << request;
            EXPECT_TRUE(answer->IsAnswer);
        }
        ASSERT_TRUE(sim.Stop());
    }
}

TEST_F(Simulator, SplitAnswersStillDecode)
{
    Start({"--split", "--noise", "3"});
    EXPECT_EQ(Exchange("j"), "0");
    EXPECT_EQ(Exchange("H05"), "0");
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    // Two answers of 3 noise bytes, frame start and 7 packet bytes, one write each.
    EXPECT_EQ(report->answerWrites, 2 * 11);
}

TEST_F(Simulator, LateAnswerComesAfterLaterRequestsAreAnswered)
{
    // Late by far more than a loaded machine can delay the "j" behind it.
    Start({"--late", "N:1:3000"});
    line->Send("9049N" + Block1);
    EXPECT_EQ(Exchange("j"), "0");
    const auto late = line->ReadAnswer();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Command, 'N');
    EXPECT_EQ(late->Text, "0");
}

TEST_F(Simulator, HangupDropsTheLineAndReports)
{
    Start({"--hangup-after", "2"});
    EXPECT_EQ(Exchange("j"), "0");
    line->Send("9049m");
    EXPECT_TRUE(line->WaitForHangup());
    ASSERT_TRUE(sim.WaitForExit());
    EXPECT_EQ(sim.ExitCode(), 0);
    const auto report = sim.ReadReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->reason, "hangup");
    EXPECT_EQ(report->commands, QStringList({"j", "m"}));
}

TEST_F(Simulator, LinkNamesTheSlaveWhileItRuns)
{
    QTemporaryDir directory;
    const QString link = directory.filePath("ttyKORVANA");
    Start({"--link", link});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.SlavePath());
    TSimLineClient viaLink(link.toStdString());
    ASSERT_TRUE(viaLink.IsOpen());
    viaLink.Send("9049j");
    EXPECT_EQ(viaLink.ReadAnswer()->Text, "0");
    ASSERT_TRUE(sim.Stop());
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST_F(Simulator, ClosingAndReopeningThePortKeepsTheLine)
{
    Start();
    EXPECT_EQ(Exchange("j"), "0");
    line.reset();
    line = std::make_unique<TSimLineClient>(sim.SlavePath().toStdString());
    EXPECT_EQ(Exchange("m"), "0");
}

TEST_F(Simulator, PacedLineStillAnswers)
{
    Start({"--paced"});
    ASSERT_TRUE(SetLineSpeed(line->Fd(), 115200));
    EXPECT_EQ(Exchange("N" + Block1), "0");
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->speeds, QList<qint64>({115200}));
}

// On a paced line no answer can be complete before the request and the answer
// have crossed the wire: a lower bound that a busy machine cannot beat. The
// answers arrive in UART-sized reads, not byte by byte.
TEST_F(Simulator, PacedAnswersTakeTheirWireTimeAndComeInFewWrites)
{
    Start({"--paced"});
    ASSERT_TRUE(SetLineSpeed(line->Fd(), 9600));
    const auto wireTime = [](std::size_t bytes) {
        return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * 10 * 1'000'000'000 / 9600);
    };
    struct TPacedCase {
        std::string Command;
        std::size_t AnswerBytes;  // frame start, packet, mask bytes
    };
    std::vector<TPacedCase> cases(5, TPacedCase{"j", 1 + 5 + 1 + 1});
    cases.push_back({"G07", 1 + 5 + 16 + 2});  // the 16 key bytes need two mask bytes
    cases.push_back({"N" + Block1, 8});

    std::size_t mostWrites = 0;
    for (const TPacedCase &c : cases) {
        const auto before = std::chrono::steady_clock::now();
        const std::string request = line->Send("9049" + c.Command);
        const auto answer = line->ReadAnswer();
        const auto elapsed = std::chrono::steady_clock::now() - before;
        ASSERT_TRUE(answer) << c.Command;
        EXPECT_GE(elapsed, wireTime(request.size() + c.AnswerBytes) - std::chrono::microseconds(1))
            << c.Command;
        mostWrites += (c.AnswerBytes + UartTriggerBytes - 1) / UartTriggerBytes;
    }
    EXPECT_FALSE(line->ReadAnswer(100));  // nothing left over

    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    // One write per FIFO-full at most; fewer when the simulator woke late and
    // found two due at once.
    EXPECT_LE(report->answerWrites, static_cast<qint64>(mostWrites));
    EXPECT_GE(report->answerWrites, static_cast<qint64>(cases.size()));
}

TEST(SimulatorOptions, BadOptionsExitWithAMessage)
{
    for (const QStringList &arguments :
         {QStringList{"--wrong", "N"}, QStringList{"--from", "0100"}, QStringList{"--key", "00"},
          QStringList{"--letter", "HH"}, QStringList{"--letter", "5"}, QStringList{"--bogus"}}) {
        TSimulatorProcess sim;
        EXPECT_FALSE(sim.Start(arguments)) << arguments.join(' ').toStdString();
        ASSERT_TRUE(sim.WaitForExit());
        EXPECT_EQ(sim.ExitCode(), 2);
    }
}

} // namespace
