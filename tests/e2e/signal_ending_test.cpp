// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program even during an update, and the
// line is left to others as the program found it: not exclusive, not locked,
// at its old speed. So do the endings that run no orderly code: abort(), an
// uncaught exception, and exit() from inside Qt (its end when the X
// connection breaks). The program runs as a child process (this suite again, in
// its child role), because the signal ends the process that gets it.

#include "tests/e2e/UpdateRunFixture.h"

#include "app/Startup.h"
#include "serial/UIO.h"
#include "sim/LineSpeed.h"
#include "tests/support/PtyLine.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The child role: set to the port path the program is to open.
constexpr char ChildPortVariable[] = "KORVANA_ENDING_CHILD_PORT";
// ... and, for an ending of its own mid-update: "abort", "throw" or "exit".
constexpr char ChildEndingVariable[] = "KORVANA_ENDING_CHILD_HOW";
// The speed the line has before the program opens it, unlike any it sets.
constexpr std::uint32_t SpeedFoundAtOpen = 19200;

struct TEndingCase {
    const char *Name;
    int Signal;               // sent mid-update; 0: the child ends itself
    const char *ChildEnding;  // how it does, for ChildEndingVariable
    int ExitCode;             // with a normal exit; else the signal it ends by
};

void PrintTo(const TEndingCase &c, std::ostream *os)
{
    *os << c.Name;
}

// The environment of a child that ends by a signal or abort(): its
// temporary folders (its private home among them) go into the parent's
// folder, which the parent removes, since the child cannot.
QProcessEnvironment ChildEnvironment(const QTemporaryDir &temporary)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    return environment;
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

struct TFoundLine {
    termios Settings{};
    bool Ok = false;
};

bool operator==(const TFoundLine &a, const TFoundLine &b)
{
    const termios &x = a.Settings;
    const termios &y = b.Settings;
    return a.Ok && b.Ok && x.c_iflag == y.c_iflag && x.c_oflag == y.c_oflag && x.c_cflag == y.c_cflag
           && x.c_lflag == y.c_lflag && std::memcmp(x.c_cc, y.c_cc, sizeof x.c_cc) == 0
           && cfgetispeed(&x) == cfgetispeed(&y) && cfgetospeed(&x) == cfgetospeed(&y);
}

// A line's settings whole, as another program reads them; termios requests on
// a pseudo-terminal master act on the slave it is linked to.
TFoundLine ReadFound(int master)
{
    TFoundLine line;
    line.Ok = ::tcgetattr(master, &line.Settings) == 0;
    return line;
}

// Stops a child and returns once it has stopped (or ended), without taking
// its status from QProcess. False when the stop could not be sent or seen.
bool HoldStill(pid_t pid)
{
    if (::kill(pid, SIGSTOP) != 0)
        return false;
    siginfo_t info{};
    int result = 0;
    do
        result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT);
    while (result != 0 && errno == EINTR);
    return result == 0 && info.si_code == CLD_STOPPED;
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
    TFoundLine found;
    {
        const int fd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        found = ReadFound(fd);
        ::close(fd);
    }
    ASSERT_TRUE(found.Ok);

    QTemporaryDir childTemporary;
    ASSERT_TRUE(childTemporary.isValid()) << childTemporary.errorString().toStdString();
    QProcess program;
    QProcessEnvironment environment = ChildEnvironment(childTemporary);
    environment.insert(QString::fromLatin1(ChildPortVariable), port);
    if (c.ChildEnding)
        environment.insert(QString::fromLatin1(ChildEndingVariable), QString::fromLatin1(c.ChildEnding));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProgramEndingChild.*")});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Mid-update: a few hundred blocks through.
    const QDeadlineTimer deadline(60000);
    int blocks = 0;
    bool running = true;
    while (blocks < 300 && !deadline.hasExpired() && running) {
        // Whether it still ran before the report: a child that ends itself
        // may get past 300 blocks and end between two reports.
        running = program.state() == QProcess::Running;
        const auto report = FSim.RequestReport();
        ASSERT_TRUE(report) << FSim.ErrorText().toStdString();
        blocks = report->Count("N");
        if (blocks < 300 && running)
            QTest::qWait(20);
    }
    ASSERT_GE(blocks, 300) << "the update did not get going: "
                           << program.readAllStandardOutput().toStdString();

    // The requests written before the signal: held still, the program writes
    // nothing, and a report counts every request written before it is asked for.
    std::optional<TSimReport> beforeSignal;
    if (c.Signal != 0) {
        ASSERT_EQ(program.state(), QProcess::Running);
        const auto pid = static_cast<pid_t>(program.processId());
        ASSERT_TRUE(HoldStill(pid)) << "the program did not stop: " << std::strerror(errno);
        beforeSignal = FSim.RequestReport();
        ASSERT_TRUE(beforeSignal) << FSim.ErrorText().toStdString();
        // It takes the signal as it goes on, on its main thread, where kill()
        // puts it for a running program; to a stopped one, kill() leaves it
        // to whichever thread wakes first.
        ASSERT_EQ(::tgkill(pid, pid, c.Signal), 0) << std::strerror(errno);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    // waitForFinished is false for a child whose end was already seen.
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(60000))
        << "the program did not end on " << c.Name;
    if (c.ExitCode >= 0) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << program.readAllStandardOutput().toStdString();
        EXPECT_EQ(program.exitCode(), c.ExitCode);
    } else {
        // Ended by the signal itself, as its default action would.
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << program.readAllStandardOutput().toStdString();
        EXPECT_EQ(program.exitCode(), -c.ExitCode);
    }

    // Nothing went out after the signal: the requests stop where they were.
    const auto atEnd = FSim.RequestReport();
    ASSERT_TRUE(atEnd) << FSim.ErrorText().toStdString();
    if (beforeSignal) {
        EXPECT_EQ(atEnd->Commands.size(), beforeSignal->Commands.size())
            << "sent after " << c.Name << ": "
            << atEnd->Commands.mid(beforeSignal->Commands.size()).join(QLatin1Char(' ')).toStdString();
    }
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
    EXPECT_TRUE(ReadFound(fd) == found) << "the line's modes are not as they were found";
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndingTest,
                         ::testing::Values(TEndingCase{"SIGTERM", SIGTERM, nullptr, -SIGTERM},
                                           TEndingCase{"SIGINT", SIGINT, nullptr, -SIGINT},
                                           TEndingCase{"SIGHUP", SIGHUP, nullptr, -SIGHUP},
                                           TEndingCase{"SIGQUIT", SIGQUIT, nullptr, -SIGQUIT},
                                           TEndingCase{"Abort", 0, "abort", -SIGABRT},
                                           TEndingCase{"UncaughtException", 0, "throw", -SIGABRT},
                                           TEndingCase{"ExitFromALibrary", 0, "exit", 1}),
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
    // An ending of its own, a few hundred blocks in, from the event loop of
    // the update's wait as Qt's own exit would come.
    const QString how = qEnvironmentVariable(ChildEndingVariable);
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, &Main(), [this, &how] {
        if (Main().Progress() < 5)
            return;
        if (how == QStringLiteral("abort"))
            std::abort();
        if (how == QStringLiteral("throw"))
            std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
        if (how == QStringLiteral("exit"))
            std::exit(1);
    });
    if (!how.isEmpty()) {
        const rlimit noCore{0, 0};  // abort() is expected here: nothing to look at in a core
        (void)::setrlimit(RLIMIT_CORE, &noCore);
        ending.start(5);
    }
    PressStart();
    ADD_FAILURE() << "the update ran to its end: no signal ended it";
}

// Two lines, found in two different states; the program changes between
// them, and its speeds, many times over, then ends by abort(). The line in
// use and the one before it are each back as they were found: the record
// of the open lines follows every close, and every close restores.
constexpr char ChangesChildFirstVariable[] = "KORVANA_CHANGES_CHILD_COM1";
constexpr char ChangesChildSecondVariable[] = "KORVANA_CHANGES_CHILD_COM2";
constexpr int PortChanges = 10000;

// A cooked line at 1200 bit/s, 7E1, echo and canonical input, as a login line.
bool MakeCooked(int master)
{
    termios line{};
    if (::tcgetattr(master, &line) != 0)
        return false;
    line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB;
    line.c_lflag |= ECHO | ICANON | ISIG;
    line.c_iflag |= ICRNL | IXON;
    line.c_cc[VMIN] = 1;
    return ::cfsetspeed(&line, B1200) == 0 && ::tcsetattr(master, TCSANOW, &line) == 0;
}

// A raw line at 4800 bit/s with a read timeout, as another tool leaves one.
bool MakeRaw(int master)
{
    termios line{};
    if (::tcgetattr(master, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 7;
    return ::cfsetspeed(&line, B4800) == 0 && ::tcsetattr(master, TCSANOW, &line) == 0;
}

TEST(PortChangesThenAbort, LeaveTheLinesAsFound)
{
    TPtyLine first("KORVANA_CHANGES_FIRST");
    TPtyLine second("KORVANA_CHANGES_SECOND");
    ASSERT_TRUE(first.Ok() && second.Ok());
    // Another user may use the lines once they are free.
    for (const TPtyLine *line : {&first, &second})
        ASSERT_EQ(::chmod(line->SlavePath().c_str(), 0666), 0) << std::strerror(errno);
    ASSERT_TRUE(MakeCooked(first.Master()));
    ASSERT_TRUE(MakeRaw(second.Master()));
    const TFoundLine firstFound = ReadFound(first.Master());
    const TFoundLine secondFound = ReadFound(second.Master());
    ASSERT_FALSE(firstFound == secondFound);

    QTemporaryDir childTemporary;
    ASSERT_TRUE(childTemporary.isValid()) << childTemporary.errorString().toStdString();
    QProcess program;
    QProcessEnvironment environment = ChildEnvironment(childTemporary);
    environment.insert(QString::fromLatin1(ChangesChildFirstVariable),
                       QString::fromStdString(first.SlavePath()));
    environment.insert(QString::fromLatin1(ChangesChildSecondVariable),
                       QString::fromStdString(second.SlavePath()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=PortChangesChild.*")});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the port changes did not end";
    const QByteArray output = program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), SIGABRT) << output.toStdString();
    EXPECT_TRUE(output.contains("port changes made")) << output.toStdString();

    EXPECT_TRUE(ReadFound(first.Master()) == firstFound) << "the line used before the last";
    EXPECT_TRUE(ReadFound(second.Master()) == secondFound) << "the line in use at the abort";
    for (const TPtyLine *line : {&first, &second}) {
        QString why;
        EXPECT_TRUE(OthersCanOpen(QString::fromStdString(line->SlavePath()), why))
            << "the line is not free for others: " << why.toStdString();
    }
}

// The child role of the test above.
using PortChangesChild = UpdateRunTest;

TEST_F(PortChangesChild, ChangesPortsThenAborts)
{
    const char *firstPort = std::getenv(ChangesChildFirstVariable);
    const char *secondPort = std::getenv(ChangesChildSecondVariable);
    if (!firstPort || !secondPort)
        GTEST_SKIP() << "runs only as the child of PortChangesThenAbort";
    PointPortAt(1, QString::fromLocal8Bit(firstPort));
    PointPortAt(2, QString::fromLocal8Bit(secondPort));
    OpenProgram();
    EndProgramOnSignals();
    ASSERT_TRUE(FormIO->Comm->Active());
    // Every change alternates the line; the speed box, set without its own
    // change, gives each open another speed, standard or not.
    for (int change = 1; change <= PortChanges; ++change) {
        {
            const QSignalBlocker quiet(Main().cbSelectBaud);
            Main().cbSelectBaud->setCurrentIndex(change % Main().cbSelectBaud->count());
        }
        Main().cbSelectPort->setCurrentIndex(change % 2);
        ASSERT_TRUE(FormIO->Comm->Active()) << "change " << change;
    }
    ASSERT_EQ(Main().cbSelectPort->currentIndex(), PortChanges % 2);
    std::printf("%d port changes made\n", PortChanges);
    std::fflush(stdout);
    const rlimit noCore{0, 0};  // abort() is expected here: nothing to look at in a core
    (void)::setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

}  // namespace
