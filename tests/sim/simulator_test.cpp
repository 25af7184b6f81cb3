// The simulator as the tool meets it: a child process behind a pty.

#include "SimLineClient.h"

#include "protocol/HexText.h"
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
        ASSERT_TRUE(Sim.Start(arguments)) << Sim.ErrorText().toStdString();
        Line = std::make_unique<TSimLineClient>(Sim.SlavePath().toStdString());
        ASSERT_TRUE(Line->IsOpen());
    }

    // One request and the text of the answer that comes back ("" when none does).
    std::string Exchange(const std::string &command)
    {
        Line->Send("9049" + command);
        const auto answer = Line->ReadAnswer();
        return answer ? answer->Text : std::string("<no answer>");
    }

    TSimulatorProcess Sim;
    std::unique_ptr<TSimLineClient> Line;
};

TEST_F(Simulator, AnswersAndReportsAnUpdateOpening)
{
    Start();
    std::size_t sent = 0;
    EXPECT_EQ(Exchange("j"), "0");
    sent += 5;
    Line->Send("9049I0A0B0C0D", true);  // behind the commutator prefix 00 FF FF 00
    sent += 4 + 10;
    ASSERT_EQ(Line->ReadAnswer()->Text, "0");
    EXPECT_EQ(Exchange("H05"), "0");
    sent += 8;
    ASSERT_TRUE(SetLineSpeed(Line->Fd(), 57600));
    const TIdentityKey key = TDeviceIdentity::Defaults().Key;
    EXPECT_EQ(Exchange("G07"), std::string(key.begin(), key.end()));
    sent += 8;
    EXPECT_EQ(Exchange("N" + Block1), "0");
    EXPECT_EQ(Exchange("N" + Block2), "0");
    sent += 2 * 24;
    // A corrupted request is counted, not answered: the next answer is the k's.
    std::string corrupt = std::string(1, '\0') + "\x44\x90\x49\x6A";
    Line->WriteRaw(corrupt);
    sent += corrupt.size();
    EXPECT_EQ(Exchange("k"), "0");
    sent += 5;

    const auto report = Sim.Stop();
    ASSERT_TRUE(report) << Sim.ErrorText().toStdString();
    EXPECT_EQ(report->Reason, "terminated");
    EXPECT_EQ(report->Commands, QStringList({"j", "I0A0B0C0D", "H05", "G07", "N", "N", "k"}));
    EXPECT_EQ(report->Speeds, QList<qint64>({9600, 9600, 9600, 57600, 57600, 57600, 57600}));
    EXPECT_EQ(report->IParams, QStringList({"0A0B0C0D"}));
    EXPECT_EQ(report->Image, QByteArray::fromHex(QByteArray::fromStdString(Block1 + Block2)));
    EXPECT_EQ(report->Blocks, 2);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_EQ(report->Count("N"), 2);
    EXPECT_EQ(report->Count("G"), 1);
    EXPECT_EQ(report->Count("k"), 1);
    EXPECT_EQ(report->BadChecksums, 1);
    EXPECT_EQ(report->BytesReceived, static_cast<qint64>(sent));
}

TEST_F(Simulator, FullUpdateSequenceIsRecordedInOrder)
{
    Start();
    std::string image;
    auto exchange = [&](const std::string &command) { ASSERT_EQ(Exchange(command), "0") << command; };
    exchange("j");
    exchange("I01020304");
    exchange("H05");
    ASSERT_TRUE(SetLineSpeed(Line->Fd(), 57600));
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

    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Commands.size(), 7911);
    EXPECT_EQ(report->Count("N"), 7680);
    EXPECT_EQ(report->Count("L"), 118);
    EXPECT_EQ(report->Count("k"), 101);
    EXPECT_EQ(report->Count("G"), 7);
    EXPECT_EQ(report->Image, QByteArray::fromStdString(image));
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_EQ(report->Speeds.count(57600), 7911 - 3);
}

TEST_F(Simulator, ReportOnRequestLeavesItRunning)
{
    Start();
    EXPECT_EQ(Exchange("j"), "0");
    const auto early = Sim.RequestReport();
    ASSERT_TRUE(early) << Sim.ErrorText().toStdString();
    EXPECT_EQ(early->Reason, "running");
    EXPECT_EQ(early->Commands, QStringList({"j"}));
    EXPECT_EQ(Exchange("m"), "0");
    const auto last = Sim.Stop();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Commands, QStringList({"j", "m"}));
}

// What was written before the report was asked for is in it, though the
// simulator had not read it yet: more than one read takes in.
TEST_F(Simulator, ReportOnRequestCountsEveryRequestWrittenBeforeIt)
{
    Start({"--silent", "j"});
    constexpr int Requests = 2000;
    for (int i = 0; i < Requests; ++i)
        Line->Send("9049j");
    const auto report = Sim.RequestReport();
    ASSERT_TRUE(report) << Sim.ErrorText().toStdString();
    EXPECT_EQ(report->Count("j"), Requests);
}

TEST_F(Simulator, SilentCommandsGetNoAnswer)
{
    Start({"--silent", "HL"});
    Line->Send("9049H05");
    Line->Send("9049L0102");
    // The first answer to arrive is the one to "j".
    EXPECT_EQ(Exchange("j"), "0");
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Commands, QStringList({"H05", "L0102", "j"}));
}

TEST_F(Simulator, SilentAtTheKthRequestOnly)
{
    Start({"--silent", "L:2", "--silent", "H:1"});
    Line->Send("9049H05");
    Line->Send("9049L0102");
    Line->Send("9049L0304");
    // The answers come in order: the first "L", then "j"; the first "H05" and
    // the second "L" get none, the second "H05" is answered again.
    const auto first = Line->ReadAnswer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Command, 'L');
    EXPECT_EQ(Exchange("j"), "0");
    EXPECT_EQ(Exchange("H05"), "0");
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Commands, QStringList({"H05", "L0102", "L0304", "j", "H05"}));
}

TEST_F(Simulator, WrongAnswerAtTheKthRequest)
{
    Start({"--wrong", "N:2", "--wrong", "k:1"});
    EXPECT_EQ(Exchange("N" + Block1), "0");
    EXPECT_EQ(Exchange("N" + Block1), "1");
    EXPECT_EQ(Exchange("k"), "1");
    EXPECT_EQ(Exchange("N" + Block2), "0");
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    // The tool went on past the refused block.
    EXPECT_FALSE(report->BlocksInOrder);
}

TEST_F(Simulator, AnswersFromAnotherAddressAreNoAnswers)
{
    Start({"--from", "9049"});
    Line->Send("9049j");
    const auto answer = Line->ReadAnswer();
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
            Line->Send(std::string("9049") + request);
            const auto answer = Line->ReadAnswer();
            ASSERT_TRUE(answer) << request;
            EXPECT_EQ(answer->Command, letter) << request;
            EXPECT_TRUE(answer->IsAnswer);
        }
        ASSERT_TRUE(Sim.Stop());
    }
}

TEST_F(Simulator, SplitAnswersStillDecode)
{
    Start({"--split", "--noise", "3"});
    EXPECT_EQ(Exchange("j"), "0");
    EXPECT_EQ(Exchange("H05"), "0");
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    // Two answers of 3 noise bytes, frame start and 7 packet bytes, one write each.
    EXPECT_EQ(report->AnswerWrites, 2 * 11);
}

// Each fragmenting writes every answer's bytes, in the writes it names.
TEST_F(Simulator, FragmentsCutEachAnswerIntoItsWrites)
{
    const struct {
        QStringList Arguments;
        qint64 MinWrites, MaxWrites;  // for two answers of 8 bytes
    } cases[] = {
        {{"--fragment", "whole"}, 2, 2},    {{"--fragment", "bytes"}, 16, 16}, {{"--fragment", "at:5"}, 4, 4},
        {{"--fragment", "at:8"}, 2, 2},  // nothing left after the first 8 bytes
        {{"--fragment", "random:7"}, 2, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        Start(c.Arguments);
        EXPECT_EQ(Exchange("j"), "0");
        EXPECT_EQ(Exchange("H05"), "0");
        const auto report = Sim.Stop();
        ASSERT_TRUE(report);
        EXPECT_GE(report->AnswerWrites, c.MinWrites);
        EXPECT_LE(report->AnswerWrites, c.MaxWrites);
    }
}

// Other traffic behind each answer, in the same write: short packets from 9049.
TEST_F(Simulator, OthersFollowEachAnswer)
{
    Start({"--others", "2"});
    Line->Send("9049j");
    const auto answer = Line->ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->IsAnswer);
    for (int k = 0; k < 2; ++k) {
        const auto other = Line->ReadAnswer();
        ASSERT_TRUE(other) << k;
        EXPECT_EQ(other->Address, 0x9049);
        EXPECT_FALSE(other->IsAnswer);
    }
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->AnswerWrites, 1);
}

// A stray copy of the last answer, then the answer itself.
TEST_F(Simulator, StrayCopyComesBeforeTheAnswer)
{
    Start({"--stray", "m:1", "--wrong", "m:1"});
    EXPECT_EQ(Exchange("N" + Block1), "0");
    Line->Send("9049m");
    const auto stray = Line->ReadAnswer();
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->Command, 'N');
    EXPECT_EQ(stray->Text, "0");
    const auto refusal = Line->ReadAnswer();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Command, 'm');
    EXPECT_EQ(refusal->Text, "1");
}

// The flood at open comes before any request; during a request, that
// request's answer follows all of it.
TEST_F(Simulator, FloodStartsWhereItIsTold)
{
    constexpr int FloodBytes = 20000;
    for (const char *at : {"open", "j:1"}) {
        SCOPED_TRACE(at);
        Start({"--flood", QString::number(FloodBytes), "--flood-at", at, "--seed", "3"});
        if (std::string(at) == "open") {
            // The noise is there before anything was asked.
            const auto first = Line->ReadAnswer();
            ASSERT_TRUE(first);
        }
        Line->Send("9049j");
        int before = 0;
        std::optional<TDecodedAnswer> answer;
        while ((answer = Line->ReadAnswer())
               && !(answer->IsAnswer && answer->ChecksumOk && answer->Command == 'j'))
            ++before;
        ASSERT_TRUE(answer);
        if (std::string(at) == "j:1") {
            EXPECT_GE(before, FloodBytes / 64 - 2) << "the answer did not wait for the flood";
        }
        ASSERT_TRUE(Sim.Stop());
    }
}

TEST_F(Simulator, LateAnswerComesAfterLaterRequestsAreAnswered)
{
    // Late by far more than a loaded machine can delay the "j" behind it.
    Start({"--late", "N:1:3000"});
    Line->Send("9049N" + Block1);
    EXPECT_EQ(Exchange("j"), "0");
    const auto late = Line->ReadAnswer();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Command, 'N');
    EXPECT_EQ(late->Text, "0");
}

TEST_F(Simulator, HangupDropsTheLineAndReports)
{
    Start({"--hangup-after", "2"});
    EXPECT_EQ(Exchange("j"), "0");
    Line->Send("9049m");
    EXPECT_TRUE(Line->WaitForHangup());
    ASSERT_TRUE(Sim.WaitForExit());
    EXPECT_EQ(Sim.ExitCode(), 0);
    const auto report = Sim.ReadReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Reason, "hangup");
    EXPECT_EQ(report->Commands, QStringList({"j", "m"}));
}

TEST_F(Simulator, LinkNamesTheSlaveWhileItRuns)
{
    QTemporaryDir directory;
    const QString link = directory.filePath("ttyKORVANA");
    Start({"--link", link});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), Sim.SlavePath());
    TSimLineClient viaLink(link.toStdString());
    ASSERT_TRUE(viaLink.IsOpen());
    viaLink.Send("9049j");
    EXPECT_EQ(viaLink.ReadAnswer()->Text, "0");
    ASSERT_TRUE(Sim.Stop());
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST_F(Simulator, ClosingAndReopeningThePortKeepsTheLine)
{
    Start();
    EXPECT_EQ(Exchange("j"), "0");
    Line.reset();
    Line = std::make_unique<TSimLineClient>(Sim.SlavePath().toStdString());
    EXPECT_EQ(Exchange("m"), "0");
}

TEST_F(Simulator, PacedLineStillAnswers)
{
    Start({"--paced"});
    ASSERT_TRUE(SetLineSpeed(Line->Fd(), 115200));
    EXPECT_EQ(Exchange("N" + Block1), "0");
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Speeds, QList<qint64>({115200}));
}

// On a paced line no answer can be complete before the request and the answer
// have crossed the wire: a lower bound that a busy machine cannot beat. The
// answers arrive in UART-sized reads, not byte by byte.
TEST_F(Simulator, PacedAnswersTakeTheirWireTimeAndComeInFewWrites)
{
    Start({"--paced"});
    ASSERT_TRUE(SetLineSpeed(Line->Fd(), 9600));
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
    std::vector<std::size_t> requestBytes;
    for (const TPacedCase &c : cases) {
        const auto before = std::chrono::steady_clock::now();
        const std::string request = Line->Send("9049" + c.Command);
        requestBytes.push_back(request.size());
        const auto answer = Line->ReadAnswer();
        const auto elapsed = std::chrono::steady_clock::now() - before;
        ASSERT_TRUE(answer) << c.Command;
        EXPECT_GE(elapsed, wireTime(request.size() + c.AnswerBytes) - std::chrono::microseconds(1))
            << c.Command;
        mostWrites += (c.AnswerBytes + UartTriggerBytes - 1) / UartTriggerBytes;
    }
    EXPECT_FALSE(Line->ReadAnswer(100));  // nothing left over

    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    // One write per FIFO-full at most; fewer when the simulator woke late and
    // found two due at once.
    EXPECT_LE(report->AnswerWrites, static_cast<qint64>(mostWrites));
    EXPECT_GE(report->AnswerWrites, static_cast<qint64>(cases.size()));
    // Each request arrived no sooner than the answer before it and its own
    // bytes could cross the wire (the report keeps whole microseconds).
    ASSERT_EQ(report->ArrivalsUs.size(), report->Commands.size());
    ASSERT_EQ(report->ArrivalsUs.size(), static_cast<qsizetype>(cases.size()));
    EXPECT_EQ(report->ArrivalsUs.front(), 0);
    for (std::size_t i = 1; i < cases.size(); ++i) {
        const auto wireUs = std::chrono::duration_cast<std::chrono::microseconds>(
            wireTime(cases[i - 1].AnswerBytes + requestBytes[i]));
        EXPECT_GE(report->ArrivalsUs[static_cast<qsizetype>(i)]
                      - report->ArrivalsUs[static_cast<qsizetype>(i - 1)],
                  wireUs.count() - 1)
            << cases[i].Command;
    }
}

// Behind a simulated USB adapter every answer comes at least its latency
// timer after its request, and in one read.
TEST_F(Simulator, AnAdapterHoldsEachAnswerForItsTimer)
{
    Start({"--paced", "--adapter-latency", "20"});
    ASSERT_TRUE(SetLineSpeed(Line->Fd(), 57600));
    for (int i = 0; i < 3; ++i) {
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(Exchange("j"), "0");
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(20));
    }
    const auto report = Sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->AnswerWrites, 3);
}

TEST(SimulatorOptions, BadOptionsExitWithAMessage)
{
    for (const QStringList &arguments :
         {QStringList{"--wrong", "N"}, QStringList{"--from", "0100"}, QStringList{"--key", "00"},
          QStringList{"--letter", "HH"}, QStringList{"--letter", "5"}, QStringList{"--adapter-latency", "0"},
          QStringList{"--adapter-latency", "256"}, QStringList{"--fragment", "at:0"},
          QStringList{"--fragment", "halves"}, QStringList{"--fragment", "random:x"},
          QStringList{"--others", "65"}, QStringList{"--flood-at", "soon"}, QStringList{"--stray", "m"},
          QStringList{"--bogus"}}) {
        TSimulatorProcess sim;
        EXPECT_FALSE(sim.Start(arguments)) << arguments.join(' ').toStdString();
        ASSERT_TRUE(sim.WaitForExit());
        EXPECT_EQ(sim.ExitCode(), 2);
    }
}

}  // namespace
