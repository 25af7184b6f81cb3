// korvana-flash over every line of the table, each under every way the
// answers can be cut into reads: the outcome is the row's, whatever the cut.

#include "SamplePackage.h"
#include "TempTree.h"

#include "package/PackageLayout.h"
#include "sim/harness/SimulatorProcess.h"
#include "tests/support/RealLineRows.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

constexpr int RunDeadlineMs = 300000;  // an unpaced update takes seconds; a busy machine more

// Only Random needs a seed; the other three cut the same way on each run.
enum class TCut { Whole, Bytes, AtFive, Random };

// Builds the value handed to the simulator's --fragment; a seed of 7 with Random gives "random:7".
// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// new cut left out here.
QString CutArgument(TCut cut, unsigned seed)
{
    switch (cut) {
    case TCut::Whole: return QStringLiteral("whole");
    case TCut::Bytes: return QStringLiteral("bytes");
    case TCut::AtFive: return QStringLiteral("at:5");
    case TCut::Random: return QStringLiteral("random:%1").arg(seed);
    }
    return {};
}

// Gives the suffix of the test name. GoogleTest takes only letters, digits and underscores there,
// so the --fragment text, with its colon, would not do.
const char *CutName(TCut cut)
{
    switch (cut) {
    case TCut::Whole: return "Whole";
    case TCut::Bytes: return "Bytes";
    case TCut::AtFive: return "AtFive";
    case TCut::Random: return "Random";
    }
    return "";
}

// Tree must stay declared above PackagePath: members are initialised in declaration order, and
// writing the package needs the tree.
class RealLineTable : public ::testing::TestWithParam<std::tuple<std::size_t, TCut>> {
protected:
    TTempTree Tree;
    std::filesystem::path PackagePath = WriteSamplePackage(Tree);
};

TEST_P(RealLineTable, FlasherEndsAsTheRowSays)
{
    const TRealLineRow &row = RealLineRows().at(std::get<0>(GetParam()));
    const unsigned seed = FreshSplitSeed();
    const QString cut = CutArgument(std::get<1>(GetParam()), seed);
    // Puts the cut, seed included, into every failure message below, so that a failing random cut
    // can be run again.
    SCOPED_TRACE("--fragment " + cut.toStdString());

    TSimulatorProcess sim;
    ASSERT_TRUE(sim.Start(row.Arguments + QStringList{"--fragment", cut})) << sim.ErrorText().toStdString();
    QProcess flash;
    // The simulator must be running by now, since the port given here is its slave path.
    flash.start(QStringLiteral(KORVANA_FLASH_PATH), {QString::fromStdString(PackagePath.string()), "--json",
                                                     "--quiet", "--port", sim.SlavePath()});
    ASSERT_TRUE(flash.waitForStarted(10000));
    ASSERT_TRUE(flash.waitForFinished(RunDeadlineMs));
    const QString out = QString::fromUtf8(flash.readAllStandardOutput());
    const QString err = QString::fromUtf8(flash.readAllStandardError());

    // The comma closes the number: without it, an expected 1 would also match 12.
    const QString late = QStringLiteral("\"lateAnswers\":%1,").arg(row.LateAnswers);
    EXPECT_TRUE(out.contains(late)) << out.toStdString();
    // Every block confirmed in either case: a refused "m" comes after the last.
    EXPECT_TRUE(out.contains("\"blocksConfirmed\":7680,")) << out.toStdString();
    // A row with error code 0 expects a successful update.
    if (row.ErrorCode == 0) {
        EXPECT_EQ(flash.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(out.contains("\"outcome\":\"updated\",\"errorCode\":null,")) << out.toStdString();
    } else {
        // Pads the code to three digits, so 7 becomes "#007".
        const QString code = QStringLiteral("#%1").arg(row.ErrorCode, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(flash.exitCode(), 4) << err.toStdString();
        EXPECT_TRUE(out.contains("\"errorCode\":\"" + code + "\"")) << out.toStdString();
        EXPECT_FALSE(out.contains("\"outcome\":\"updated\"")) << out.toStdString();
    }

    // The simulator is stopped after the flasher has exited, so its report covers the whole run.
    const auto report = sim.Stop();
    ASSERT_TRUE(report) << sim.ErrorText().toStdString();
    EXPECT_EQ(report->Blocks, 7680);
    EXPECT_TRUE(report->BlocksInOrder);
    const std::vector<std::uint8_t> image = SampleImage();
    // Only the first PackageImageSentSize bytes of the sample image are compared with what the
    // simulator received.
    EXPECT_TRUE(report->Image
                == QByteArray(reinterpret_cast<const char *>(image.data()), PackageImageSentSize));
}

// Range leaves out its upper bound, so the indexes are exactly those of the rows, and Combine runs
// each with all four cuts.
INSTANTIATE_TEST_SUITE_P(Rows, RealLineTable,
                         ::testing::Combine(::testing::Range<std::size_t>(0, RealLineRows().size()),
                                            ::testing::Values(TCut::Whole, TCut::Bytes, TCut::AtFive,
                                                              TCut::Random)),
                         [](const auto &param) {
                             return std::string(RealLineRows().at(std::get<0>(param.param)).Name) + "_"
                                    + CutName(std::get<1>(param.param));
                         });

}  // namespace
