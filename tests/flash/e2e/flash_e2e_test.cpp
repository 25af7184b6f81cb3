// korvana-flash as a user runs it, against korvana-sim over pseudo-terminals.

#include "SamplePackage.h"
#include "TempTree.h"

#include "package/PackageLayout.h"
#include "sim/harness/SimulatorProcess.h"
#include "tools/flash/FlashStop.h"
#include "tools/flash/HeadlessLinkFactory.h"

#include "korvana/Version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// Starts the built flasher as a child process, points it at simulator processes and checks a run
// from several sides: exit status, the two output streams and the simulator's report of what
// reached it. The fixture writes a fresh package into a temporary tree for each test. A test
// starts a simulator, passes its SlavePath() as the port, waits for the flasher to end and then
// calls Stop() for the report. That order matters, because the report has to cover the whole run
// and the port has to exist for as long as it is used.
constexpr int RunDeadlineMs = 300000;  // an unpaced update takes seconds; a busy machine more

struct TFlashProcessResult {
    // The defaults describe a process that did not start. A status of -1 also stands for one that
    // ended abnormally, so tests look at Finished first.
    int Status = -1;
    bool Finished = false;
    QString Out;
    QString Err;
};

QString FlashPath()
{
    return QStringLiteral(KORVANA_FLASH_PATH);
}

// Waits for the process to end and collects what is still unread on both streams. Output a caller
// has already read from the process is not in the result and has to be added back by that caller.
TFlashProcessResult Finish(QProcess &process)
{
    TFlashProcessResult result;
    result.Finished = process.waitForFinished(RunDeadlineMs);
    // A flasher that hangs is killed so that it does not outlive the test. Finished stays false,
    // which the tests assert on.
    if (!result.Finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A process that dies from a signal has no exit code and gives -1. A status such as 143
    // therefore means that the flasher caught the signal and exited by itself.
    result.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The port held as the flasher holds it.
TFlashLinkOpening OpenLine(const QString &device, TFlashStop &stop)
{
    TFlashLinkRequest request;
    request.Port = {device.toStdString(), device.toStdString()};
    // The request holds only a pointer, so callers declare the stop before the opening and it is
    // destroyed after it.
    request.Stop = &stop;
    return HeadlessLinkFactory(request);
}

TFlashProcessResult RunFlash(const QStringList &arguments)
{
    QProcess process;
    process.start(FlashPath(), arguments);
    // A program that cannot be started gives the default result, and the caller's check of
    // Finished then fails.
    if (!process.waitForStarted(10000))
        return {};
    return Finish(process);
}

class FlashEndToEnd : public ::testing::Test {
protected:
    void StartSimulator(TSimulatorProcess &sim, const QStringList &arguments = {})
    {
        ASSERT_TRUE(sim.Start(arguments)) << sim.ErrorText().toStdString();
    }
    QString Package() const { return QString::fromStdString(PackagePath.string()); }

    // The part of the sample image that goes over the line, which may be compared with what the
    // simulator collected. QByteArray copies the bytes here, so the local vector may go away on
    // return.
    static QByteArray ExpectedImage()
    {
        const std::vector<std::uint8_t> image = SampleImage();
        return QByteArray(reinterpret_cast<const char *>(image.data()), PackageImageSentSize);
    }

    // Tree has to stay declared before PackagePath: members are initialised in order of
    // declaration, and the package is written into the tree.
    TTempTree Tree;
    std::filesystem::path PackagePath = WriteSamplePackage(Tree);
};

TEST_F(FlashEndToEnd, AGoodUpdateWritesThePackagesImage)
{
    TSimulatorProcess sim;
    StartSimulator(sim);
    const auto run = RunFlash({Package(), "--json", "--port", sim.SlavePath()});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    // The count and the order are checked apart from the bytes, so a failure tells lost or swapped
    // blocks from wrong contents.
    EXPECT_EQ(report->Blocks, 7680);
    EXPECT_TRUE(report->BlocksInOrder);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both images in full.
    EXPECT_TRUE(report->Image == ExpectedImage()) << "the simulator's image is not the package's";
    EXPECT_EQ(report->IParams, QStringList{"0102A0FF"});
    // Matching the raw text also fixes the order of these keys and that the missing code is null
    // without quotes. Results go to stdout, the log lines to stderr.
    EXPECT_TRUE(run.Out.contains("\"outcome\":\"updated\",\"errorCode\":null,\"blocksConfirmed\":7680,"))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains(sim.SlavePath() + ": Обновление завершено.\n")) << run.Err.toStdString();
}

TEST_F(FlashEndToEnd, ALateAnswerIsCountedAndTheUpdateGoesOn)
{
    // The first "L" is answered 3000 ms after it came, after its 2500 ms
    // wait: block 66 then waits, its answer held back for 1000 ms.
    TSimulatorProcess sim;
    // The late answer is due 500 ms after the wait for it has ended. Block 66's own answer is held
    // back for 1000 ms, so the stray one falls into that wait and must not be taken for it.
    StartSimulator(sim, {"--late", "L:1:3000", "--late", "N:66:1000"});
    const auto run = RunFlash({Package(), "--json", "--quiet", "--port", sim.SlavePath()});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("\"outcome\":\"updated\"")) << run.Out.toStdString();
    // Only one is counted: block 66's answer takes 1000 ms, which is within the 2500 ms allowed.
    EXPECT_TRUE(run.Out.contains("\"lateAnswers\":1,")) << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains(", late answers: 1")) << run.Err.toStdString();
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->Image == ExpectedImage());
}

TEST_F(FlashEndToEnd, EachFailureOfTheTableExitsFourWithItsCode)
{
    // A fault names a request and which occurrence of it is answered wrongly, so "N:200" spoils
    // the answer to the 200th block. The codes are those that the unit tests pin down for the same
    // requests.
    const struct {
        const char *Fault;
        const char *Code;
    } cases[] = {{"j:1", "#001"}, {"I:1", "#002"}, {"N:200", "#003"}, {"k:1", "#009"}, {"m:1", "#004"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fault);
        // Each case gets a simulator of its own, so the occurrences count from 1 again and the
        // report holds one run only.
        TSimulatorProcess sim;
        StartSimulator(sim, {"--wrong", c.Fault});
        const auto run = RunFlash({Package(), "--quiet", "--port", sim.SlavePath()});
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.Status, 4);
        EXPECT_TRUE(run.Err.contains(sim.SlavePath() + ": update failed with " + c.Code + " at "))
            << run.Err.toStdString();
        const auto report = sim.Stop();
        ASSERT_TRUE(report);
        // Nothing goes out after the request that failed.
        ASSERT_FALSE(report->Commands.isEmpty());
        // Comparing first letters is enough to show that the run ended there. After a failure at
        // "N", for example, neither a further checkpoint "k" nor the closing "m" may follow.
        EXPECT_EQ(report->Commands.last().left(1), QString(c.Fault).left(1));
    }
}

TEST_F(FlashEndToEnd, AMissingOrBusyPortExitsThreeNamingTheReason)
{
    const QString missing = QString::fromStdString((Tree / "no-such-port").string());
    const auto absent = RunFlash({Package(), "--port", missing});
    ASSERT_TRUE(absent.Finished);
    EXPECT_EQ(absent.Status, 3);
    EXPECT_TRUE(absent.Err.contains(missing + ": cannot open: not found")) << absent.Err.toStdString();

    TSimulatorProcess sim;
    StartSimulator(sim);
    TFlashStop stop;
    // The test process itself holds the port, through the same factory, while the flasher tries to
    // open it. The holder has to stay alive until that run has ended, or the port would no longer
    // be busy.
    TFlashLinkOpening holder = OpenLine(sim.SlavePath(), stop);
    ASSERT_TRUE(holder.Link);
    const auto busy = RunFlash({Package(), "--port", sim.SlavePath()});
    ASSERT_TRUE(busy.Finished);
    EXPECT_EQ(busy.Status, 3);
    EXPECT_TRUE(busy.Err.contains(sim.SlavePath() + ": cannot open: busy")) << busy.Err.toStdString();
    holder.Link->Release();
    const auto report = sim.Stop();
    ASSERT_TRUE(report);
    // Neither the holder nor the refused flasher may have sent anything to the device.
    EXPECT_TRUE(report->Commands.isEmpty());
}

TEST_F(FlashEndToEnd, TwoDevicesOneFailingTheOtherCompletes)
{
    // The run ends with the higher of the two statuses, 4 over 0, while the other device still
    // gets its full image.
    TSimulatorProcess good;
    TSimulatorProcess failing;
    StartSimulator(good);
    StartSimulator(failing, {"--wrong", "N:200"});
    const auto run =
        RunFlash({Package(), "--json", "--port", failing.SlavePath(), "--port", good.SlavePath()});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 4);
    const QStringList json = run.Out.split('\n', Qt::SkipEmptyParts);
    // Two device records and one summary. The exact count also makes the fixed indexes used below
    // valid.
    ASSERT_EQ(json.size(), 3) << run.Out.toStdString();
    EXPECT_TRUE(json[0].startsWith(
        "{\"record\":\"device\",\"port\":\"" + failing.SlavePath()
        + "\",\"outcome\":\"device-failed\",\"errorCode\":\"#003\",\"blocksConfirmed\":199,"))
        << json[0].toStdString();
    EXPECT_TRUE(
        json[1].startsWith("{\"record\":\"device\",\"port\":\"" + good.SlavePath()
                           + "\",\"outcome\":\"updated\",\"errorCode\":null,\"blocksConfirmed\":7680,"))
        << json[1].toStdString();

    // JSON Lines: each line an object of its own, the summary last.
    std::vector<QJsonObject> records;
    for (const QString &line : json) {
        QJsonParseError error{};
        records.push_back(QJsonDocument::fromJson(line.toUtf8(), &error).object());
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    }
    // The record splits the failure into step, cause and answer for programs and repeats it as one
    // sentence in "reason" for people. The parts have to agree with each other.
    const QJsonObject &failed = records[0];
    EXPECT_EQ(failed.value("record").toString(), "device");
    EXPECT_EQ(failed.value("step").toString(), "updating");
    EXPECT_EQ(failed.value("cause").toString(), "other-answer");
    EXPECT_EQ(failed.value("answer").toString(), "1");
    EXPECT_EQ(failed.value("reason").toString(),
              "update failed with #003 at \"N\", block 200: the device answered \"1\"");
    const QJsonObject &updated = records[1];
    EXPECT_EQ(updated.value("step").toString(), "closing");
    // isNull() is false for a key that is absent, so both keys must be there even after a good
    // update.
    EXPECT_TRUE(updated.value("reason").isNull() && updated.value("cause").isNull());
    const QJsonObject identity = updated.value("identity").toObject();
    EXPECT_EQ(identity.value("name").toString(), "Корвана-М2");
    EXPECT_EQ(identity.value("manufacturer").toString(), "НПП Сигнал");
    EXPECT_EQ(identity.value("date").toString(), "20.12.2026");
    EXPECT_EQ(identity.value("batch").toString(), "П-0042");
    EXPECT_EQ(identity.value("serialNumber").toString(), "000123456");
    for (const QJsonObject &device : {failed, updated}) {
        // The time zone is part of the check: the text parses as UTC only if it says so, which
        // keeps records from different machines comparable.
        const auto started = QDateTime::fromString(device.value("started").toString(), Qt::ISODateWithMs);
        const auto ended = QDateTime::fromString(device.value("ended").toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(started.isValid() && started.timeSpec() == Qt::UTC)
            << device.value("started").toString().toStdString();
        EXPECT_LE(started, ended);
        EXPECT_TRUE(device.value("byId").isNull()) << "a pseudo-terminal has no by-id name";
    }
    const QJsonObject &summary = records[2];
    EXPECT_EQ(summary.value("record").toString(), "summary");
    EXPECT_EQ(summary.value("version").toString(), KorvanaVersion);
    EXPECT_EQ(summary.value("exitStatus").toInt(), 4);
    EXPECT_EQ(summary.value("devices").toInt(), 2);
    const QJsonObject counts = summary.value("counts").toObject();
    EXPECT_EQ(counts.value("updated").toInt(), 1);
    EXPECT_EQ(counts.value("device-failed").toInt(), 1);
    EXPECT_EQ(counts.value("port-failed").toInt(), 0);
    EXPECT_EQ(counts.value("stopped").toInt(), 0);
    const QJsonObject package = summary.value("package").toObject();
    EXPECT_EQ(package.value("path").toString(), Package());
    EXPECT_EQ(package.value("size").toInt(), 250152);
    // The digest is worked out again from the file on disk, so the summary must describe the bytes
    // that were there to be flashed.
    QFile packageFile(Package());
    ASSERT_TRUE(packageFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(package.value("sha256").toString(),
              QCryptographicHash::hash(packageFile.readAll(), QCryptographicHash::Sha256).toHex());
    const auto goodReport = good.Stop();
    ASSERT_TRUE(goodReport);
    EXPECT_TRUE(goodReport->Image == ExpectedImage());
    const auto failingReport = failing.Stop();
    ASSERT_TRUE(failingReport);
    // The simulator received 200 blocks while the record says 199: the 200th arrived but its
    // answer was wrong, so it was not confirmed.
    EXPECT_EQ(failingReport->Blocks, 200);
}

// Each signal that ends a session (a closed terminal, Ctrl+\\, Ctrl+C, kill)
// stops the run as SIGTERM does: nothing more is sent, the port is free
// again, and the status is 128 + the signal.
TEST_F(FlashEndToEnd, EachStopSignalMidUpdateLeavesThePortFree)
{
    const struct {
        int Signal;
        const char *Name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGINT, "SIGINT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSimulatorProcess sim;
        // Pacing slows the update down so that the signal arrives while blocks are still being
        // sent; an unpaced run could be over first.
        StartSimulator(sim, {"--paced"});
        // RunFlash would wait for the end, but this test has to read stderr while the flasher is
        // running and signal it in the middle.
        QProcess flash;
        flash.start(FlashPath(), {Package(), "--json", "--port", sim.SlavePath()});
        ASSERT_TRUE(flash.waitForStarted(10000));
        // Plain progress on a pipe: the blocks are under way once "updating" shows.
        QByteArray seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The loop ends when the text shows up, when time runs out or when the flasher exits
        // early. Each read waits at most a second so that the other two conditions are looked at
        // again.
        while (!seen.contains(": updating\n") && std::chrono::steady_clock::now() < deadline
               && flash.state() == QProcess::Running) {
            flash.waitForReadyRead(1000);
            seen += flash.readAllStandardError();
        }
        ASSERT_TRUE(seen.contains(": updating\n")) << seen.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(flash.processId()), c.Signal), 0);
        const auto run = Finish(flash);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.Status, 128 + c.Signal) << run.Err.toStdString();
        // The loop above has already taken part of stderr out of the process, so both parts are
        // joined before searching.
        EXPECT_TRUE(
            (QString::fromUtf8(seen) + run.Err).contains(sim.SlavePath() + ": stopped by " + c.Name + ", "))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains("\"outcome\":\"stopped\"")) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QString("\"signal\":\"") + c.Name + "\"")) << run.Out.toStdString();

        // The line is free again, as it was found.
        TFlashStop stop;
        // The simulator is still running here, so a failure to open means that the flasher left
        // the port held, not that the port is gone.
        const TFlashLinkOpening again = OpenLine(sim.SlavePath(), stop);
        EXPECT_TRUE(again.Link) << "the port cannot be opened again: " << static_cast<int>(again.Error);
        const auto report = sim.Stop();
        ASSERT_TRUE(report);
        ASSERT_FALSE(report->Commands.isEmpty());
        const QString last = report->Commands.last();
        // The signal may arrive during any of these requests, so each is accepted as the last one.
        // The closing "m" is not: a stopped update must not be closed as if it were complete.
        EXPECT_TRUE(last == "N" || last.startsWith('L') || last == "k")
            << "sent more after the stop: " << last.toStdString();
        EXPECT_EQ(report->Count("m"), 0);
    }
}

// A full filesystem, as a file size limit of 0 with SIGXFSZ ignored makes it:
// every write to a file fails as a full disk's would, and the run says so
// and exits 5, for the results on stdout as for a log file.
TEST_F(FlashEndToEnd, AFullFilesystemExitsFiveAndSaysWhatWasLost)
{
    const QString results = QString::fromStdString((Tree / "results.jsonl").string());
    const QString logs = QString::fromStdString((Tree / "logs").string());
    // The same limit is aimed at two outputs. In the log case stdout is /dev/null, which a file
    // size limit does not touch, so only the log can fail. The trailing slash in Named asks for a
    // file inside the directory to be named.
    const struct {
        const char *What;
        QStringList Options;
        QString Stdout;
        QString Named;
    } cases[] = {
        {"stdout",
         {"--json"},
         results,
         "the results could not be written to standard output: File too large"},
        {"log", {"--log", logs}, "/dev/null", logs + "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TSimulatorProcess sim;
        StartSimulator(sim);
        QProcess process;
        // "sh" becomes $0 and the stdout target $1; after the shift, "$@" is the flasher's command
        // line, and the options appended below end up at its end. An ignored SIGXFSZ stays ignored
        // across exec, so a write fails with "File too large" instead of killing the process.
        // Stderr is a pipe and not limited, which is why the message still gets through.
        QStringList arguments{
            "-c",        "ulimit -f 0 && trap '' XFSZ && out=$1 && shift && exec \"$@\" >\"$out\"",
            "sh",        c.Stdout,
            FlashPath(), Package(),
            "--port",    sim.SlavePath()};
        arguments += c.Options;
        process.start("/bin/bash", arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        const auto run = Finish(process);
        ASSERT_TRUE(run.Finished);
        // The device itself was updated, which alone would give 0; the lost output raises the
        // status to 5.
        EXPECT_EQ(run.Status, 5) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Named)) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("File too large")) << run.Err.toStdString();
        const auto report = sim.Stop();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Blocks, 7680) << "the update runs to its end";
    }
}

// -v shows the traffic: every write and read in hex with its time, on
// stderr, or in the device's log file with --log.
TEST_F(FlashEndToEnd, TraceShowsEveryRequestAndAnswerInHex)
{
    TSimulatorProcess sim;
    StartSimulator(sim);
    const auto run = RunFlash({Package(), "-qv", "--port", sim.SlavePath()});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    // The lines are counted by the port name and the direction together, so other messages on
    // stderr do not disturb the count. Of the 7911 requests, 7680 are blocks and 231 are others.
    const QStringList lines = run.Err.split('\n');
    const QString sent = sim.SlavePath() + ": sent 00 ";
    const QString received = sim.SlavePath() + ": received ";
    // 7911 exchanges, each request one write; answers may come in pieces.
    EXPECT_EQ(lines.filter(sent).size(), 7911);
    EXPECT_GE(lines.filter(received).size(), 7911);
    // value(0) gives an empty string when nothing matched, so the next check fails in the normal
    // way instead of reading past the list. A line has to start with the year and end its time in
    // Z, for UTC, right before the port name.
    const QString first = lines.filter(sent).value(0);
    EXPECT_TRUE(first.startsWith("20") && first.contains("Z " + sent)) << first.toStdString();

    const QString logs = QString::fromStdString((Tree / "logs").string());
    TSimulatorProcess again;
    StartSimulator(again);
    const auto logged = RunFlash({Package(), "-qv", "--log", logs, "--port", again.SlavePath()});
    EXPECT_EQ(logged.Status, 0) << logged.Err.toStdString();
    EXPECT_FALSE(logged.Err.contains(": sent ")) << "the trace goes into the log file";
    // If no log file was written, the path is empty and the open below fails the test.
    QFile file(QDir(logs).entryInfoList(QDir::Files).value(0).filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The same count as on stderr shows that no request is lost when the trace goes to the file.
    EXPECT_EQ(log.split('\n').filter(again.SlavePath() + ": sent 00 ").size(), 7911);
}

// Identity items are the device's text: a terminal escape in them is shown
// escaped, in the log lines as in the JSON.
TEST_F(FlashEndToEnd, IdentityItemsReachNoTerminalRaw)
{
    TSimulatorProcess sim;
    // The names carry real control bytes: one sequence would set a terminal's title and the other
    // clear its screen.
    StartSimulator(sim, {"--name", "A\x1B]0;owned\x07", "--batch", "\x1B[2J"});
    const auto run = RunFlash({Package(), "-j", "-p", sim.SlavePath()});
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_FALSE(run.Out.contains('\x1B') || run.Err.contains('\x1B') || run.Err.contains('\x07'));
    EXPECT_TRUE(run.Err.contains(": Наименование : A\\x1B]0;owned\\x07\n")) << run.Err.toStdString();
    // The log shows \x1B as visible text with one backslash. JSON has to escape that backslash, so
    // the record holds two and a parser gets back the visible text, never the control byte.
    EXPECT_TRUE(run.Out.contains("\"name\":\"A\\\\x1B]0;owned\\\\x07\",")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("\"batch\":\"\\\\x1B[2J\",")) << run.Out.toStdString();
}

}  // namespace
