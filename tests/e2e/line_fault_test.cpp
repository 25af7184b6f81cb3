// The update over a faulty line and a device that misbehaves: faults the run
// rides through, devices that never answer, and a line that hangs up.

#include "tests/e2e/UpdateRunFixture.h"

#include "protocol/ByteFifo.h"
#include "protocol/LPACKET.h"
#include "serial/UIO.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

}  // namespace

// Faults that cost time or are absorbed by the receiver: the update completes.
// Every unanswered request waits out the program's own 2500 ms, so no answer
// that does come can miss its wait on a loaded machine; the silent cases
// therefore silence a few chosen requests and are labelled slow.
struct TRideThroughCase {
    const char *Name;
    QStringList Arguments;
    int SilentRequests;  // requests the device leaves unanswered
    bool IdentityShown;  // false: the identity requests go unanswered
    bool BadChecksums;   // every answer carries a wrong checksum
};

// Named in test output by its case name.
void PrintTo(const TRideThroughCase &c, std::ostream *os)
{
    *os << c.Name;
}

class RideThroughTest : public UpdateRunTest, public ::testing::WithParamInterface<TRideThroughCase> {};

TEST_P(RideThroughTest, UpdateCompletes)
{
    const TRideThroughCase &c = GetParam();
    StartSimulator(c.Arguments);
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    // A silent "G07" leaves the key "??": each silent item, "??" too, shows
    // its label alone. The two frame lines are written all the same.
    EXPECT_EQ(Log(), CompleteRunLog(c.IdentityShown ? DefaultIdentityLines() : BareIdentityLines()));
    ExpectIdleAfterRun();
    EXPECT_EQ(report->Commands.size(), ExchangeCount);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_TRUE(report->Image == ExpectedImage());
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
        TRideThroughCase{"SilentSpeedRandomAndIdentity",
                         {"--silent", "H:1", "--silent", "L:1", "--silent", "L:118", "--silent", "G"},
                         1 + 2 + 7,
                         false,
                         false},
        TRideThroughCase{"SilentIdentity", {"--silent", "G"}, 7, false, false},
        TRideThroughCase{"NoiseBetweenAnswers", {"--noise", "9", "--seed", "5"}, 0, true, false},
        TRideThroughCase{"AnswersSplitIntoBytes", {"--split"}, 0, true, false},
        TRideThroughCase{"WrongChecksums", {"--bad-checksum"}, 0, true, true}),
    [](const auto &param) { return std::string(param.param.Name); });

// Seconds of line noise, far more than the receive FIFO holds, come before
// the operator presses Start: the update completes all the same.
TEST_F(UpdateRunTest, NoiseFloodThenAFullUpdate)
{
    constexpr std::uint32_t FloodBytes = 4u << 20;
    StartSimulator({"--flood", QString::number(FloodBytes)});
    OpenProgram();
    std::string answer;
    // The flood follows this answer at once; what the answer reads then is
    // the noise's business.
    Main().SendCommand("H05", Main().e_Answer, 1, answer);
    QTRY_VERIFY_WITH_TIMEOUT(FormIO->Comm->TotalRecived() >= FloodBytes, 60000);
    // Every chunk of it was read to its end: nothing waits in the FIFO.
    EXPECT_FALSE(FifoHasData(RxPacket.Fifo));

    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);
    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    EXPECT_EQ(report->Commands.size(), ExchangeCount + 1);
    EXPECT_TRUE(report->Image == ExpectedImage());
}

// No answer to "j" counts as a wrong one: the run ends at once with #001.
struct TNoAnswerCase {
    const char *Name;
    QStringList Arguments;
    int PacketsFromOthers;  // complete packets that were not answers
};

// Named in test output by its case name.
void PrintTo(const TNoAnswerCase &c, std::ostream *os)
{
    *os << c.Name;
}

class NoAnswerTest : public UpdateRunTest, public ::testing::WithParamInterface<TNoAnswerCase> {};

TEST_P(NoAnswerTest, UpdateFailsAtOpen)
{
    const TNoAnswerCase &c = GetParam();
    StartSimulator(c.Arguments);
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(Log(), (QStringList{log_text::Start(), log_text::Error(1)}));
    ExpectIdleAfterRun();
    EXPECT_EQ(report->Commands, QStringList{QStringLiteral("j")});
    EXPECT_EQ(RxPacket.GoodAnswerCount, 0);
    EXPECT_EQ(RxPacket.GoodOtherCount, c.PacketsFromOthers);
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("0%"));
    EXPECT_EQ(FSpeedAfterRun, 9600u);
}

INSTANTIATE_TEST_SUITE_P(Line, NoAnswerTest,
                         ::testing::Values(
                             // The packet arrives and is assembled, but 9049 is no answering address.
                             TNoAnswerCase{"AnswersFromADeviceAddress", {"--from", "9049"}, 1},
                             TNoAnswerCase{"SilentDevice", {"--silent", "all"}, 0}),
                         [](const auto &param) { return std::string(param.param.Name); });

// The device drops the line at block 3000. The port closes at once and shows
// "False"; the wait of that block ends with the hang-up, not with its timeout
// (set long here, so a wait that ran into it would show); the receive thread
// is parked. Nothing reopens the port until Start, which first runs the port
// change and finds the device back under the same name.
TEST_F(UpdateRunTest, HangUpMidTransferClosesThePortAndStartReopensIt)
{
    const QString link = FFilesDir->filePath(QStringLiteral("com1"));
    StartSimulator({"--hangup-after", "N:3000"}, link);
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());
    Main().SetAnswerTimeoutForTesting(60000);
    LoadPackage();
    QElapsedTimer elapsed;
    elapsed.start();
    PressStart();
    EXPECT_LT(elapsed.elapsed(), 30000) << "the wait of the lost block ran on into its timeout";

    // The log says why, just before the error line, which stays the last.
    const QStringList log = Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.last(), log_text::Error(3));
    EXPECT_EQ(log[log.size() - 2], log_text::PortClosedDeviceGone());
    ExpectIdleAfterRun();
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_TRUE(FormIO->Comm->HungUp());
    EXPECT_EQ(FormIO->Comm->Handle(), 0);
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    ASSERT_TRUE(FSim.WaitForExit());
    const auto report = FSim.Stop();
    ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
    ExpectNoFalseCompletion(*report);
    EXPECT_EQ(report->Reason, QStringLiteral("hangup"));
    EXPECT_EQ(report->Count("N"), 3000);
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("39%"));  // 2999 blocks confirmed

    // One second of idling after the hang-up costs next to no processor time.
    const long cpuBefore = ProcessCpuMs();
    QTest::qWait(1000);
    const long cpuUsed = ProcessCpuMs() - cpuBefore;
    EXPECT_LT(cpuUsed, 250) << "the process kept a processor busy after the hang-up";

    // The device is back under the same name; a request of the command
    // exchange alone does not reopen the port (it proves a timeout: short).
    StartSimulator({}, link);
    Main().SetAnswerTimeoutForTesting(150);
    std::string answer;
    Main().SendCommand("H05", Main().e_Answer, 1, answer);
    EXPECT_EQ(answer, "??");
    EXPECT_FALSE(FormIO->Comm->Active());

    // Start does: the port change first, then the update as always.
    Main().SetAnswerTimeoutForTesting(2500);
    Main().lPort->setText(QString());
    Main().lBaud->setText(QString());
    PressStart();
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_FALSE(FormIO->Comm->HungUp());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_EQ(Main().lPort->text(), QStringLiteral("COM1"));
    EXPECT_EQ(Main().lBaud->text(), QStringLiteral("9600"));
    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    const auto second = FSim.Stop();
    ASSERT_TRUE(second) << FSim.ErrorText().toStdString();
    ExpectNoFalseCompletion(*second);
    EXPECT_EQ(second->Commands.size(), ExchangeCount);
    EXPECT_TRUE(second->Image == ExpectedImage());
    // The reopened line began at the selected speed.
    ASSERT_FALSE(second->Speeds.isEmpty());
    EXPECT_EQ(second->Speeds.first(), 9600);
}

// A reopen that fails leaves the port marked as lost to the hang-up, so every
// later Start tries again: with the device away, Start opens nothing and ends
// with "#001"; with the device back under the same name, Start opens the port
// and the update completes.
TEST_F(UpdateRunTest, AFailedReopenIsTriedAgainAtTheNextStart)
{
    const QString link = FFilesDir->filePath(QStringLiteral("com1"));
    StartSimulator({"--hangup-after", "N:100"}, link);
    OpenProgram();
    LoadPackage();
    PressStart();
    EXPECT_EQ(LastLogLine(), log_text::Error(3));
    ASSERT_TRUE(FSim.WaitForExit());
    ASSERT_TRUE(FSim.Stop());
    EXPECT_TRUE(FormIO->Comm->HungUp());

    // The device is away: the link names a pseudo-terminal that is gone. The
    // wait of "j" proves a timeout, so it is short.
    Main().SetAnswerTimeoutForTesting(150);
    PressStart();
    EXPECT_EQ(Log(), (QStringList{log_text::Start(), log_text::PortClosedDeviceGone(), log_text::Error(1)}));
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_TRUE(FormIO->Comm->HungUp()) << "a failed reopen must leave the next Start to try again";
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));

    // The device is back: the link is pointed at its new pseudo-terminal.
    StartSimulator({}, link);
    Main().SetAnswerTimeoutForTesting(2500);
    PressStart();
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_FALSE(FormIO->Comm->HungUp());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    const auto report = FSim.Stop();
    ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
    ExpectNoFalseCompletion(*report);
    EXPECT_TRUE(report->Image == ExpectedImage());
}

// The hang-up belongs to the line that hung up: choosing another COM name
// (with no device behind it) writes nothing to the log and forgets it, and
// Start then says why that port is not open, not that a device went away.
TEST_F(UpdateRunTest, AnotherComNameAfterAHangUpGivesItsOwnReason)
{
    const QString link = FFilesDir->filePath(QStringLiteral("com1"));
    StartSimulator({"--hangup-after", "N:100"}, link);
    OpenProgram();
    LoadPackage();
    PressStart();
    EXPECT_EQ(LastLogLine(), log_text::Error(3));
    EXPECT_EQ(Log().value(Log().size() - 2), log_text::PortClosedDeviceGone());
    ASSERT_TRUE(FSim.WaitForExit());
    ASSERT_TRUE(FSim.Stop());
    ASSERT_TRUE(FormIO->Comm->HungUp());

    const QStringList logBefore = Log();
    Main().cbSelectPort->setCurrentIndex(2);  // COM3: a path that does not exist
    EXPECT_EQ(Log(), logBefore) << "a port change writes nothing to the log";
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_FALSE(FormIO->Comm->HungUp());

    // The wait of "j" proves a timeout, so it is short.
    Main().SetAnswerTimeoutForTesting(150);
    PressStart();
    EXPECT_EQ(Log(), (QStringList{log_text::Start(),
                                  log_text::PortNotOpen(QStringLiteral("COM3"), log_text::NotFound()),
                                  log_text::Error(1)}));
    ExpectIdleAfterRun();
}

// The device process is killed part-way (at 10 %), whatever request is under
// way: the run ends with an error line, the port is closed, and a SEND in the
// terminal window, once the device is back, opens it again before it sends.
TEST_F(UpdateRunTest, DeviceKilledMidUpdateThenSendReopensThePort)
{
    const QString link = FFilesDir->filePath(QStringLiteral("com1"));
    StartSimulator({}, link);
    OpenProgram();
    LoadPackage();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &Main(), [&] {
        if (Main().Progress() >= 10 && FSim.IsRunning())
            FSim.Kill();
    });
    watcher.start(5);
    PressStart();
    watcher.stop();

    ASSERT_FALSE(FSim.IsRunning()) << "the update ended before the device was killed";
    const QString last = LastLogLine();
    EXPECT_TRUE(last == log_text::Error(3) || last == log_text::Error(9)) << last.toStdString();
    EXPECT_EQ(Log().value(Log().size() - 2), log_text::PortClosedDeviceGone());
    EXPECT_FALSE(Log().contains(log_text::Done()));
    ExpectIdleAfterRun();
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));

    StartSimulator({}, link);
    FormIO->e_Send->setText(QStringLiteral("9049H05"));
    FormIO->bbSend->click();
    EXPECT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("True"));
    EXPECT_TRUE(WaitFor([&] { return Main().eReciveASCII->text().mid(5) == QStringLiteral("0"); }));
    const auto report = FSim.Stop();
    ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
    EXPECT_EQ(report->Commands, QStringList{QStringLiteral("H05")});
}
