// A package named on the command line, as a file manager opens it with the
// program: once the window shows, it is loaded as File loads a chosen file.

#include "tests/x11/X11TestSupport.h"

#include <QFile>

namespace {

class OpenAtStartTest : public X11Test {
protected:
    QStringList ProgramArguments() const override { return {PackagePath()}; }

    std::optional<QStringList> LogOnceShown()
    {
        std::optional<QStringList> log;
        X().WaitUntil(
            [&] {
                log = S().StatusLog(ReactDeadlineMs);
                return log && log->size() > 1;
            },
            ReactDeadlineMs, 250);
        return log;
    }
};

TEST_F(OpenAtStartTest, LoadsAsAChosenFileAndStartUpdates)
{
    ASSERT_TRUE(WaitForPackageShown()) << "the package's banner did not show";
    const std::optional<QStringList> atStart = LogOnceShown();
    ASSERT_TRUE(atStart) << "no log";

    // The same package chosen with File: the same log.
    const TXWindowId dialog = OpenFileDialog();
    ASSERT_NE(dialog, 0u);
    X().Type(PackagePath());
    X().Key("Return");
    ASSERT_TRUE(X().WaitForNoWindow(FileDialogName, ReactDeadlineMs, true));
    // The keys that copy the log go to the main window once it has the keyboard back.
    ASSERT_TRUE(X().WaitForKeyboard(Main(), ReactDeadlineMs));
    const std::optional<QStringList> chosen = LogOnceShown();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*atStart, *chosen);

    ExpectStartRunsTheUpdate();
}

// A file that is no package: the design's line, and Start stays dark.
class OpenNoPackageAtStartTest : public OpenAtStartTest {
protected:
    QStringList ProgramArguments() const override { return {FWork.filePath(QStringLiteral("notes.txt"))}; }
    void SetUp() override
    {
        QFile notes(FWork.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not a package\n");
        notes.close();
        OpenAtStartTest::SetUp();
    }
};

TEST_F(OpenNoPackageAtStartTest, SaysSoInTheLog)
{
    std::optional<QStringList> log;
    ASSERT_TRUE(WaitForLastLogLine(QStringLiteral("Некорректный файл !"), log))
        << "the log reads: " << LogText(log);
    EXPECT_EQ(log->size(), 2) << log->join('|').toStdString();
    X().MoveTo(Main(), OnBackground);
    X().MoveTo(Main(), OnStart);
    EXPECT_FALSE(X().WaitUntil([&] { return S().StartHighlighted(); }, 1000)) << "Start lit up";
}

}  // namespace
