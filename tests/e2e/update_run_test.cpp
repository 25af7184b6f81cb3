// The update through the real windows against korvana-sim: complete runs,
// refused requests, a closed port, late answers and the identity lines.

#include "tests/e2e/UpdateRunFixture.h"

#include "app/StatusLog.h"
#include "serial/PortAssignment.h"
#include "serial/UIO.h"
#include "tests/support/PrivateConfig.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

constexpr int BlockCount = 7680;
constexpr int RandomRequestCount = 118;
constexpr int ProgressStepCount = 101;
constexpr int ExchangeCount = 7911;

// "L" carries random data; the rest is named exactly.
QString Shape(const QString &command)
{
    return command.startsWith(QLatin1Char('L')) ? QStringLiteral("L") : command;
}

// Every request of a complete run in order: the opening, the identity query,
// the blocks with "L" after every 65th and "k" after every 76th, the close.
QStringList CompleteRunCommands()
{
    QStringList commands = {"j", "I0102A0FF", "H05", "G07", "G01", "G02", "G03", "G04", "G05", "G06"};
    for (int block = 1; block <= BlockCount; ++block) {
        commands << QStringLiteral("N");
        if (block % 65 == 0)
            commands << QStringLiteral("L");
        if (block % 76 == 0)
            commands << QStringLiteral("k");
    }
    commands << QStringLiteral("m") << QStringLiteral("H05");
    return commands;
}

QStringList Shapes(const QStringList &commands)
{
    QStringList shapes;
    for (const QString &command : commands)
        shapes << Shape(command);
    return shapes;
}

}  // namespace

TEST_F(UpdateRunTest, CompleteRunWritesTheWholeImage)
{
    StartSimulator({});
    OpenProgram();
    ASSERT_TRUE(FormIO->Comm->Active());
    EXPECT_EQ(PortSpeed(), 9600u);

    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    ExpectIdleAfterRun();

    EXPECT_EQ(report->Image.size(), PackageImageSentSize);
    EXPECT_TRUE(report->Image == ExpectedImage());
    EXPECT_EQ(report->Blocks, BlockCount);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_EQ(report->IParams, QStringList{ExpectedParams()});
    EXPECT_EQ(report->Count("N"), BlockCount);
    EXPECT_EQ(report->Count("L"), RandomRequestCount);
    EXPECT_EQ(report->Count("k"), ProgressStepCount);
    ASSERT_EQ(report->Commands.size(), ExchangeCount);
    EXPECT_EQ(Shapes(report->Commands), CompleteRunCommands());

    // "j", "I" and the first "H05" at the speed of the open port, everything
    // from the identity query on at the transfer speed.
    ASSERT_EQ(report->Speeds.size(), report->Commands.size());
    for (qsizetype i = 0; i < report->Speeds.size(); ++i)
        ASSERT_EQ(report->Speeds[i], i < 3 ? 9600 : 57600)
            << "request " << i + 1 << " " << report->Commands[i].toStdString();

    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
    EXPECT_TRUE(Main().labProgressPercent->isVisible());
    EXPECT_EQ(Rgb32(Main().BannerPicture()), Rgb32(Main().imgBannerColor->pixmap().toImage()));

    EXPECT_EQ(FSpeedAfterRun, 9600u);
    EXPECT_EQ(FormIO->Comm->BaudRate(), cbr9600);
}

// A request that must succeed and gets "1": the run stops right there.
struct TRefusalCase {
    const char *Name;
    QStringList Arguments;
    int ErrorNumber;
    int Blocks;
    int RandomRequests;
    int Checkpoints;
    const char *Percent;
    std::uint32_t SpeedAfter;
    const char *LastCommand;
};

// Named in test output by its case name.
void PrintTo(const TRefusalCase &c, std::ostream *os)
{
    *os << c.Name;
}

class RefusedRequestTest : public UpdateRunTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RefusedRequestTest, EndsWithItsErrorLine)
{
    const TRefusalCase &c = GetParam();
    StartSimulator(c.Arguments);
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(LastLogLine(), log_text::Error(c.ErrorNumber));
    EXPECT_EQ(Log().first(), log_text::Start());
    EXPECT_EQ(Log().count(log_text::Error(c.ErrorNumber)), 1);
    ExpectIdleAfterRun();

    EXPECT_EQ(report->Count("N"), c.Blocks);
    EXPECT_EQ(report->Count("L"), c.RandomRequests);
    EXPECT_EQ(report->Count("k"), c.Checkpoints);
    ASSERT_FALSE(report->Commands.isEmpty());
    // Nothing goes out after the refused request: no "m", no closing "H05".
    EXPECT_EQ(Shape(report->Commands.last()), QString::fromLatin1(c.LastCommand));
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_TRUE(report->Image == ExpectedImage().left(16 * c.Blocks));

    EXPECT_EQ(Main().labProgressPercent->text(), QString::fromLatin1(c.Percent));
    EXPECT_EQ(FSpeedAfterRun, c.SpeedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Update, RefusedRequestTest,
    ::testing::Values(
        TRefusalCase{"Open", {"--wrong", "j:1"}, 1, 0, 0, 0, "0%", 9600, "j"},
        TRefusalCase{"Parameters", {"--wrong", "I:1"}, 2, 0, 0, 0, "0%", 9600, "I0102A0FF"},
        TRefusalCase{"Block200", {"--wrong", "N:200"}, 3, 200, 3, 2, "2%", 57600, "N"},
        // Each byte takes its time at the speed of the moment: the switch to
        // 57600 bit/s follows the "H05" answer that came at 9600.
        TRefusalCase{"Block200PacedLine", {"--wrong", "N:200", "--paced"}, 3, 200, 3, 2, "2%", 57600, "N"},
        TRefusalCase{"FirstCheckpoint", {"--wrong", "k:1"}, 9, 76, 1, 1, "1%", 57600, "k"},
        TRefusalCase{"Close",
                     {"--wrong", "m:1"},
                     4,
                     BlockCount,
                     RandomRequestCount,
                     ProgressStepCount,
                     "100%",
                     57600,
                     "m"}),
    [](const auto &param) { return std::string(param.param.Name); });

// The second run starts afresh: empty log, banner back at 0%, counters at 0.
TEST_F(UpdateRunTest, SecondRunStartsAfresh)
{
    StartSimulator({});
    OpenProgram();
    LoadPackage();
    PressStart();
    const auto first = FSim.RequestReport();
    ASSERT_TRUE(first) << FSim.ErrorText().toStdString();
    ASSERT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    ASSERT_EQ(first->Commands.size(), ExchangeCount);

    // Looks in while the second run waits for its first answer; the window
    // refuses to close meanwhile.
    QStringList logAtFirstRequest;
    QString percentAtFirstRequest;
    bool closedDuringRun = true;
    QTimer::singleShot(0, &Main(), [&] {
        logAtFirstRequest = Log();
        percentAtFirstRequest = Main().labProgressPercent->text();
        closedDuringRun = Main().close();
    });
    PressStart();
    const std::uint32_t speedAfter = PortSpeed();
    const auto both = FSim.Stop();
    ASSERT_TRUE(both) << FSim.ErrorText().toStdString();

    EXPECT_EQ(logAtFirstRequest, QStringList{log_text::Start()});
    EXPECT_EQ(percentAtFirstRequest, QStringLiteral("0%"));
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
    ExpectIdleAfterRun();

    // The second run sent exactly what the first did, image included.
    ASSERT_EQ(both->Commands.size(), 2 * ExchangeCount);
    EXPECT_EQ(Shapes(both->Commands.mid(ExchangeCount)), CompleteRunCommands());
    EXPECT_EQ(both->Count("N"), 2 * BlockCount);
    EXPECT_EQ(both->Count("L"), 2 * RandomRequestCount);
    EXPECT_EQ(both->Count("k"), 2 * ProgressStepCount);
    EXPECT_TRUE(both->BlocksInOrder);
    EXPECT_TRUE(both->Image == ExpectedImage() + ExpectedImage());
    EXPECT_EQ(both->Speeds.mid(ExchangeCount, 3), (QList<qint64>{9600, 9600, 9600}));
    EXPECT_EQ(speedAfter, 9600u);
}

// The real timeout: with the port closed nothing is written and "j" fails
// after 2500 ms. The log says why the port is not open right before the
// error line.
TEST_F(UpdateRunTest, ClosedPortFailsAtOpenAfterTheTimeout)
{
    OpenProgram();  // COM1 names a path that does not exist
    ASSERT_FALSE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->lStatus->text(), QStringLiteral("False"));
    LoadPackage();

    QElapsedTimer elapsed;
    elapsed.start();
    PressStart();
    EXPECT_GE(elapsed.elapsed(), 2450);

    EXPECT_EQ(Log(), (QStringList{log_text::Start(),
                                  log_text::PortNotOpen(QStringLiteral("COM1"), log_text::NotFound()),
                                  log_text::Error(1)}));
    EXPECT_EQ(FormIO->Comm->TotalSended, 0u);
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    EXPECT_EQ(Main().e_Answer->text(), QStringLiteral("?"));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("0%"));
    ExpectIdleAfterRun();
}

// A ports.conf line that cannot be read: COM1, assigned nowhere else, opens
// nothing (not /dev/ttyS0), and Start says why, naming the file and line.
TEST_F(UpdateRunTest, AnUnreadableAssignmentOpensNothingAndStartSaysWhy)
{
    TPrivateConfig config;  // COM1 is in no environment variable now
    const std::filesystem::path file = PortAssignmentFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "COM2=/dev/ttyUSB2\ncom1=/dev/ttyUSB1\n";
    OpenProgram();
    EXPECT_FALSE(FormIO->Comm->Active());
    EXPECT_EQ(FormIO->Comm->OpenedDevice(), "");
    LoadPackage();
    Main().SetAnswerTimeoutForTesting(150);  // proves a timeout: short
    PressStart();
    const QString reason = QStringLiteral(
                               "нет устройства: файл назначений портов %1, строка 2: строка не читается "
                               "(нужно COMn=устройство)")
                               .arg(QString::fromStdString(file.string()));
    EXPECT_EQ(Log(), (QStringList{log_text::Start(), log_text::PortNotOpen(QStringLiteral("COM1"), reason),
                                  log_text::Error(1)}));
    EXPECT_EQ(FormIO->Comm->TotalSended, 0u);
}

// Late answers. The device repeats the command letter of each request in its
// answer, so an answer with the letter of a request that timed out is late
// and ends no wait. The real 2500 ms timeout throughout: the device's prompt
// answers must never count as late.

// The first "L" is answered "0" 3000 ms after it arrived, during the wait of
// block 66, whose refusal the device holds back for a minute. The late "0"
// must not pass for the block's answer: block 66 times out and the run stops
// with "Ошибка : #003" instead of claiming an update the device did not take.
TEST_F(UpdateRunTest, LateAnswerDoesNotConfirmTheNextBlock)
{
    StartSimulator({"--late", "L:1:3000", "--wrong", "N:66", "--late", "N:66:60000"});
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(LastLogLine(), log_text::Error(3));
    EXPECT_EQ(report->Count("N"), 66);
    EXPECT_EQ(report->Count("L"), 1);
    EXPECT_EQ(report->Count("k"), 0);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_EQ(Main().LateAnswers().LateAnswers(), 1u);
    // Block 66 got no answer of its own.
    EXPECT_EQ(Main().eReciveASCII->text(), QStringLiteral("TOA:???"));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("0%"));
    EXPECT_EQ(FSpeedAfterRun, 57600u);
    ExpectIdleAfterRun();
}

// The first "L" is refused, 3000 ms after it arrived: by then the tool waits
// for block 66, whose "0" the device holds back for 1000 ms. The refusal was
// meant for the "L", so it stops nothing, and the update completes.
TEST_F(UpdateRunTest, LateRefusalOfAnEarlierRequestDoesNotStopTheUpdate)
{
    StartSimulator({"--wrong", "L:1", "--late", "L:1:3000", "--late", "N:66:1000"});
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    EXPECT_EQ(report->Count("N"), BlockCount);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_TRUE(report->Image == ExpectedImage());
    EXPECT_EQ(Main().LateAnswers().LateAnswers(), 1u);
    EXPECT_EQ(FSpeedAfterRun, 9600u);
    ExpectIdleAfterRun();
}

// A device that puts one fixed letter on every answer and never answers
// "H05": its letters say nothing about the request, so no answer is taken
// for late, and the update completes as it always did.
TEST_F(UpdateRunTest, DeviceWithOneFixedLetterStillCompletes)
{
    StartSimulator({"--letter", "H", "--silent", "H"});
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
    EXPECT_EQ(report->Count("N"), BlockCount);
    EXPECT_EQ(report->Commands.size(), ExchangeCount);
    EXPECT_TRUE(report->Image == ExpectedImage());
    EXPECT_EQ(Main().LateAnswers().LateAnswers(), 0u);
    EXPECT_FALSE(Main().LateAnswers().Holds());
    ExpectIdleAfterRun();
}

// A key with bit 7 set in every byte and the unassigned 0x98: the items come
// out in Cyrillic, one of them the full 16 characters.
TEST_F(UpdateRunTest, IdentityLinesUnscrambleWithTheDevicesKey)
{
    const QStringList items = {QStringLiteral("Щит управления-9"), QStringLiteral("ЗАО «Эльбрус»"),
                               QStringLiteral("31.01.2027"), QStringLiteral("Ж-17/Ё"),
                               QStringLiteral("№ 0987654321")};
    ASSERT_EQ(items[0].size(), 16);
    // Bytes 0x80..0x9F: no item byte equals its key byte, so none scrambles to 0x00.
    StartSimulator({"--key", "98819F8A9085938C97829B889486998E", "--name", items[0], "--manufacturer",
                    items[1], "--date", items[2], "--batch", items[3], "--serial", items[4]});
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);

    QStringList identity = BareIdentityLines();
    for (qsizetype i = 0; i < identity.size(); ++i)
        identity[i] += items[i];
    EXPECT_EQ(Log(), CompleteRunLog(identity));
}
