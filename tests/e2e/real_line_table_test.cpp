// The window over every line of the table, each row once, its answers cut
// into reads at random: the log ends as the row says.

#include "tests/e2e/UpdateRunFixture.h"

#include "tests/support/RealLineRows.h"

#include <QLabel>

#include <string>

namespace {

class RealLineWindowTest : public UpdateRunTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RealLineWindowTest, LogEndsAsTheRowSays)
{
    const TRealLineRow &row = RealLineRows().at(GetParam());
    const unsigned seed = FreshSplitSeed();
    SCOPED_TRACE("--fragment random:" + std::to_string(seed));
    RecordProperty("fragment_seed", std::to_string(seed));

    StartSimulator(row.Arguments + QStringList{"--fragment", QStringLiteral("random:%1").arg(seed)});
    OpenProgram();
    const auto report = RunUpdateToReport();
    ASSERT_TRUE(report);
    ExpectNoFalseCompletion(*report);
    ExpectIdleAfterRun();

    EXPECT_EQ(report->Blocks, 7680);
    EXPECT_TRUE(report->BlocksInOrder);
    EXPECT_TRUE(report->Image == ExpectedImage());
    EXPECT_EQ(Main().LateAnswers().LateAnswers(), static_cast<std::uint32_t>(row.LateAnswers));
    EXPECT_EQ(Main().labProgressPercent->text(), QStringLiteral("100%"));
    if (row.ErrorCode == 0) {
        EXPECT_EQ(Log(), CompleteRunLog(DefaultIdentityLines()));
        EXPECT_EQ(FSpeedAfterRun, 9600u);
    } else {
        EXPECT_EQ(LastLogLine(), log_text::Error(row.ErrorCode));
        EXPECT_FALSE(Log().contains(log_text::Done()));
        EXPECT_EQ(FSpeedAfterRun, 57600u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RealLineWindowTest, ::testing::Range<std::size_t>(0, RealLineRows().size()),
                         [](const auto &param) { return std::string(RealLineRows().at(param.param).Name); });

}  // namespace
