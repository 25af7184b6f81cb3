// The update over a faulty line and a device that misbehaves: faults the run
// rides through, devices that never answer, and a line that hangs up.

#include "tests/e2e/UpdateRunFixture.h"

#include "protocol/LPACKET.h"
#include "serial/UIO.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

namespace {

constexpr int ExchangeCount = 7911;

// Processor time this process has used so far (all threads), in ms.
long ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000L + t.tv_usec / 1000L; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

// Faults that cost time or are absorbed by the receiver: the update completes.
// Every unanswered request waits out the program's own 2500 ms, so no answer
// that does come can miss its wait on a loaded machine; the silent cases
// therefore silence a few chosen requests and are labelled slow.
struct RideThroughCase {
    const char *Name;
    QStringList Arguments;
    int SilentRequests;   // requests the device leaves unanswered
    bool IdentityShown;   // false: the identity requests go unanswered
    bool BadChecksums;    // every answer carries a wrong checksum
};

// Named in test output by its case name.
void PrintTo(const RideThroughCase &c, std::ostream *os) { *os << c.Name; }

class RideThroughTest : public UpdateRunTest, public ::testing::WithParamInterface<RideThroughCase> {};

TEST_P(RideThroughTest, UpdateCompletes)
{
    const RideThroughCase &c = GetParam();
    StartSimulator(c.Arguments);
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    // A silent "G07" leaves the key "??": each silent item, "??" too, shows
    // its label alone. The two frame lines are written all the same.
    EXPECT_EQ(Log(), CompleteRunLog(c.IdentityShown ? DefaultIdentityLines() : BareIdentityLines()));
    ExpectIdleAfterRun();
    EXPECT_EQ(report->commands.size(), ExchangeCount);
    EXPECT_TRUE(report->blocksInOrder);
    EXPECT_TRUE(report->image == ExpectedImage());
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
    EXPECT_EQ(FSpeedAfterRun, 9600u);

    // Every answer was assembled exactly once, checked or not; a wrong
    // checksum is counted and the answer taken.
    EXPECT_EQ(RxPacket.GoodAnswerCount + RxPacket.BadAnswerCount, ExchangeCount - c.SilentRequests);
    EXPECT_EQ(RxPacket.BadAnswerCount, c.BadChecksums ? ExchangeCount - c.SilentRequests : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Line, RideThroughTest,
    ::testing::Values(
        // The speed switch, the first and the last "L" and the seven identity
        // requests time out.
        RideThroughCase{"SilentSpeedRandomAndIdentity",
                        {"--silent", "H:1", "--silent", "L:1", "--silent", "L:118", "--silent", "G"},
                        1 + 2 + 7, false, false},
        RideThroughCase{"SilentIdentity", {"--silent", "G"}, 7, false, false},
        RideThroughCase{"NoiseBetweenAnswers", {"--noise", "9", "--seed", "5"}, 0, true, false},
        RideThroughCase{"AnswersSplitIntoBytes", {"--split"}, 0, true, false},
        RideThroughCase{"WrongChecksums", {"--bad-checksum"}, 0, true, true}),
    [](const auto &param) { return std::string(param.param.Name); });

// No answer to "j" counts as a wrong one: the run ends at once with #001.
struct NoAnswerCase {
    const char *Name;
    QStringList Arguments;
    int PacketsFromOthers;  // complete packets that were not answers
};

// Named in test output by its case name.
void PrintTo(const NoAnswerCase &c, std::ostream *os) { *os << c.Name; }

class NoAnswerTest : public UpdateRunTest, public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(NoAnswerTest, UpdateFailsAtOpen)
{
    const NoAnswerCase &c = GetParam();
    StartSimulator(c.Arguments);
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(Log(), (QStringList{LogText::Start(), LogText::Error(1)}));
    ExpectIdleAfterRun();
    EXPECT_EQ(report->commands, QStringList{QStringLiteral("j")});
    EXPECT_EQ(RxPacket.GoodAnswerCount, 0);
    EXPECT_EQ(RxPacket.GoodOtherCount, c.PacketsFromOthers);
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("0%"));
    EXPECT_EQ(FSpeedAfterRun, 9600u);
}

INSTANTIATE_TEST_SUITE_P(
    Line, NoAnswerTest,
    ::testing::Values(
        // The packet arrives and is assembled, but 9049 is no answering address.
        NoAnswerCase{"AnswersFromADeviceAddress", {"--from", "9049"}, 1},
        NoAnswerCase{"SilentDevice", {"--silent", "all"}, 0}),
    [](const auto &param) { return std::string(param.param.Name); });

// The device drops the line at block 3000. The run fails there, the receive
// thread idles on the dead line, the window goes on working, and choosing the
// port again finds the device once it is back under the same name.
TEST_F(UpdateRunTest, HangUpMidTransferAndReopen)
{
    const QString link = FFilesDir->filePath(QStringLiteral("com1"));
    StartSimulator({"--hangup-after", "N:3000"}, link);
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());
    Main().SetAnswerTimeoutForTesting(150);
    LoadPackage();
    PressStart();

    EXPECT_EQ(LastLogLine(), LogText::Error(3));
    ExpectIdleAfterRun();
    ASSERT_TRUE(FSim.waitForExit());
    const auto report = FSim.stop();
    ASSERT_TRUE(report) << FSim.errorText().toStdString();
    ExpectNoFalseCompletion(*report);
    EXPECT_EQ(report->reason, QStringLiteral("hangup"));
    EXPECT_EQ(report->count("N"), 3000);
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("39%"));  // 2999 blocks confirmed

    // The port is still open on a line without a far end: one second of
    // idling there costs next to no processor time.
    const long cpuBefore = ProcessCpuMs();
    QTest::qWait(1000);
    const long cpuUsed = ProcessCpuMs() - cpuBefore;
    EXPECT_LT(cpuUsed, 250) << "the process kept a processor busy on the dead line";

    bool zeroTimerFired = false;
    QTimer::singleShot(0, &Main(), [&] { zeroTimerFired = true; });
    EXPECT_TRUE(WaitFor([&] { return zeroTimerFired; }));

    // A request on the dead line goes unanswered; nothing blocks on the write.
    std::string answer;
    Main().SendCommand("H05", Main().e_Answer, 1, answer);
    EXPECT_EQ(answer, "??");

    // Chosen again while the device is away, the port stays closed.
    Main().ppm_SelectCOM1->trigger();  // the port menu: COM1 again
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));

    StartSimulator({}, link);
    Main().ppm_SelectCOM1->trigger();
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));

    // The reopened line carries requests to the new device.
    Main().SetAnswerTimeoutForTesting(2500);
    Main().SendCommand("H05", Main().e_Answer, 1, answer);
    EXPECT_EQ(answer, "0");
    const auto second = FSim.stop();
    ASSERT_TRUE(second) << FSim.errorText().toStdString();
    EXPECT_EQ(second->commands, QStringList{QStringLiteral("H05")});
}
