/*
 * Runs a firmware update end to end: a simulator process plays the device on port 1, a package
 * built here is loaded through the File action, and a mouse press on Start does the update. The
 * simulator has to be started before the windows are shown, because the first show opens the port.
 * What the device received is then compared with an image generated from the same contents as the
 * package.
 */
#include "tests/e2e/UpdateRunFixture.h"

#include "app/Startup.h"
#include "app/StatusLog.h"
#include "app/UOther.h"
#include "serial/UIO.h"
#include "sim/LineSpeed.h"
#include "tools/UDUMP.h"

#include "app/PictureImage.h"

#include <QPlainTextEdit>

#include <random>

namespace {

// Over the Start button; hovering there shows the picture that takes the press.
const QPoint OnStart(550, 95);

// The identity the simulator reports unless told otherwise.
const QStringList DefaultIdentity = {QStringLiteral("Корвана-М2"), QStringLiteral("НПП Сигнал"),
                                     QStringLiteral("20.12.2026"), QStringLiteral("П-0042"),
                                     QStringLiteral("000123456")};

// DefaultIdentityLines joins these labels to DefaultIdentity by index, so both lists must keep the
// same order and length.
QStringList IdentityLabels()
{
    return {QStringLiteral("Наименование : "), QStringLiteral("Производитель : "), QStringLiteral("Дата : "),
            QStringLiteral("Пр. партия : "), QStringLiteral("Серийный № : ")};
}

// The sample package with an image that never repeats a block, so a block
// sent twice, skipped or out of place cannot go unnoticed.
TPackageContents SuiteContents()
{
    TPackageContents contents = SamplePackageContents();
    // The fixed seed makes each call produce the same bytes. LoadPackage and ExpectedImage call
    // this separately and rely on getting equal images.
    std::mt19937 generator(20261220);
    for (auto &byte : contents.Image)
        byte = static_cast<std::uint8_t>(generator());
    return contents;
}

}  // namespace

void UpdateRunTest::StartSimulator(const QStringList &arguments, const QString &linkPath)
{
    QStringList all = arguments;
    if (!linkPath.isEmpty())
        all << QStringLiteral("--link") << linkPath;
    // A failed assertion returns from this function at once, so the port is pointed only at a
    // simulator that started.
    ASSERT_TRUE(FSim.Start(all)) << FSim.ErrorText().toStdString();
    PointPortAt(1, linkPath.isEmpty() ? FSim.SlavePath() : linkPath);
}

void UpdateRunTest::OpenProgram()
{
    CreateProgramWindows();
    ShowMainWindow();
}

void UpdateRunTest::LoadPackage()
{
    // Built once per process; the file itself is written again on each call.
    static const std::vector<std::uint8_t> package = BuildPackage(SuiteContents());
    const QString path = WritePackage(FFilesDir->path(), QStringLiteral("update.kvn"), package);
    RunFileAction(Main(), path);
    ASSERT_TRUE(Main().StartEnabled()) << "the package was not accepted";
}

void UpdateRunTest::PressStart()
{
    ASSERT_TRUE(Main().StartEnabled());
    MoveMouseTo(&Main(), OnStart);
    ASSERT_EQ(WidgetAt(&Main(), OnStart), static_cast<QWidget *>(Main().imgBut_Start_1));
    // The whole update runs inside the press handler.
    PressMouseAt(&Main(), OnStart);
}

std::optional<TSimReport> UpdateRunTest::RunUpdateToReport()
{
    LoadPackage();
    // A fatal assertion inside LoadPackage leaves only LoadPackage, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure())
        return std::nullopt;
    PressStart();
    if (HasFatalFailure())
        return std::nullopt;
    FSpeedAfterRun = PortSpeed();
    auto report = FSim.Stop();
    // Not fatal: the caller may get an empty optional and must check it before use.
    EXPECT_TRUE(report) << FSim.ErrorText().toStdString();
    return report;
}

QStringList UpdateRunTest::Log() const
{
    return StatusLogLines(FormMain->memoNewInfo);
}

QString UpdateRunTest::LastLogLine() const
{
    const QStringList lines = Log();
    return lines.isEmpty() ? QString() : lines.last();
}

std::uint32_t UpdateRunTest::PortSpeed() const
{
    const int handle = FormIO->Comm->Handle();
    if (handle <= 0)
        return 0;
    return ReadLineSpeed(handle).value_or(0);
}

const QByteArray &UpdateRunTest::ExpectedImage()
{
    static const QByteArray image = [] {
        const TPackageContents contents = SuiteContents();
        // Takes the first PackageImageSentSize bytes as a deep copy, so the result outlives the
        // local contents.
        return QByteArray(reinterpret_cast<const char *>(contents.Image.data()), PackageImageSentSize);
    }();
    return image;
}

QString UpdateRunTest::ExpectedParams()
{
    return QStringLiteral("0102A0FF");  // the sample's parameter bytes, in order
}

QStringList UpdateRunTest::CompleteRunLog(const QStringList &identityLines)
{
    // With five identity lines this makes ten: two before them and three after. The comparison is
    // exact, so an extra or missing log line fails the test.
    return QStringList{log_text::Start(), log_text::Frame()} + identityLines
           + QStringList{log_text::Frame(), log_text::Updating(), log_text::Done()};
}

QStringList UpdateRunTest::DefaultIdentityLines()
{
    QStringList lines = IdentityLabels();
    // For example, the last label becomes "Серийный № : 000123456".
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i] += DefaultIdentity[i];
    return lines;
}

QStringList UpdateRunTest::BareIdentityLines()
{
    return IdentityLabels();
}

void UpdateRunTest::ExpectNoFalseCompletion(const TSimReport &report) const
{
    // A run that logged no completion passes here whatever the report holds, so interrupted runs
    // can use this check too.
    if (!Log().contains(log_text::Done()))
        return;
    EXPECT_TRUE(report.BlocksInOrder) << "completion claimed for blocks out of order";
    // EXPECT_TRUE on the comparison keeps the raw image bytes out of the failure message.
    EXPECT_TRUE(report.Image == ExpectedImage())
        << "completion claimed for " << report.Blocks << " blocks that do not make up the image";
}

void UpdateRunTest::ExpectIdleAfterRun() const
{
    EXPECT_TRUE(FormMain->Idle());
    EXPECT_TRUE(FormMain->CanClose());
    EXPECT_EQ(StatusLogColour(FormMain->memoNewInfo), LogLime);
}
