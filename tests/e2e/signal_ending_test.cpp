// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program even during an update, and the
// line is left to others as the program found it: not exclusive, not locked,
// at its old speed. The program runs as a child process (this suite again, in
// its child role), because the signal ends the process that gets it.

#include "tests/e2e/UpdateRunFixture.h"

#include "app/Startup.h"
#include "serial/UIO.h"
#include "sim/LineSpeed.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The child role: set to the port path the program is to open.
constexpr char ChildPortVariable[] = "KORVANA_ENDING_CHILD_PORT";
// The speed the line has before the program opens it, unlike any it sets.
constexpr std::uint32_t SpeedFoundAtOpen = 19200;

struct TEndingCase {
    const char *Name;
    int Signal;
};

void PrintTo(const TEndingCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Opens the line as another program would, as the user nobody when this
// test runs as root (root is let through an exclusive line). True when the
// open succeeded.
bool OthersCanOpen(const QString &path, QString &why)
{
    if (::geteuid() != 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ::close(fd);
        return true;
    }
    QProcess opener;
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                             "/bin/sh", "-c", "exec 3<>\"$1\"", "sh", path});
    if (!opener.waitForFinished(10000)) {
        why = QStringLiteral("setpriv did not finish: ") + opener.errorString();
        return false;
    }
    why = QString::fromLocal8Bit(opener.readAll()).trimmed();
    return opener.exitStatus() == QProcess::NormalExit && opener.exitCode() == 0;
}

class ProgramEndingTest : public UpdateRunTest, public ::testing::WithParamInterface<TEndingCase> {};

TEST_P(ProgramEndingTest, MidUpdateLeavesTheLineAsFound)
{
    const TEndingCase &c = GetParam();
    StartSimulator({});
    const QString port = FSim.SlavePath();
    // Another user may use the line once it is free.
    ASSERT_EQ(::chmod(QFile::encodeName(port).constData(), 0666), 0) << std::strerror(errno);
    {
        const int fd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_TRUE(SetLineSpeed(fd, SpeedFoundAtOpen));
        ::close(fd);
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildPortVariable), port);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProgramEndingChild.*")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Mid-update: a few hundred blocks through.
    const QDeadlineTimer deadline(60000);
    int blocks = 0;
    while (blocks < 300 && !deadline.hasExpired() && program.state() == QProcess::Running) {
        const auto report = FSim.RequestReport();
        ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
        blocks = report->Count("N");
        if (blocks < 300)
            QTest::qWait(20);
    }
    ASSERT_GE(blocks, 300) << "the update did not get going: "
                           << program.readAllStandardOutput().toStdString();
    ASSERT_EQ(program.state(), QProcess::Running);

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.Signal), 0);
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program did not end on " << c.Name;
    // Ended by the signal itself, as its default action would.
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAllStandardOutput().toStdString();
    EXPECT_EQ(program.exitCode(), c.Signal);

    // Nothing went out after the signal: the requests stop where they were.
    const auto atEnd = FSim.RequestReport();
    ASSERT_TRUE(atEnd) << FSim.ErrorText().toStdString();
    QTest::qWait(300);
    const auto later = FSim.RequestReport();
    ASSERT_TRUE(later) << FSim.ErrorText().toStdString();
    EXPECT_EQ(later->Commands.size(), atEnd->Commands.size());
    EXPECT_FALSE(atEnd->Commands.contains(QStringLiteral("m")));

    QString why;
    EXPECT_TRUE(OthersCanOpen(port, why)) << "the line is not free for others: " << why.toStdString();
    const int fd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(ReadLineSpeed(fd).value_or(0), SpeedFoundAtOpen);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndingTest,
                         ::testing::Values(TEndingCase{"SIGTERM", SIGTERM}, TEndingCase{"SIGINT", SIGINT},
                                           TEndingCase{"SIGHUP", SIGHUP}, TEndingCase{"SIGQUIT", SIGQUIT}),
                         [](const auto &param) { return std::string(param.param.Name); });

// The child role of the test above: the program with its signal handling,
// an update under way until a signal ends the process.
using ProgramEndingChild = UpdateRunTest;

TEST_F(ProgramEndingChild, UpdatesUntilASignalEndsIt)
{
    const char *port = std::getenv(ChildPortVariable);
    if (!port)
        GTEST_SKIP() << "runs only as the child of ProgramEndingTest";
    PointPortAt(1, QString::fromLocal8Bit(port));
    OpenProgram();
    EndProgramOnSignals();
    ASSERT_TRUE(FormIO->Comm->Active());
    LoadPackage();
    PressStart();
    ADD_FAILURE() << "the update ran to its end: no signal ended it";
}

}  // namespace
