#include "sim/harness/SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr char ReportLinePrefix[] = "report ";

}  // namespace

std::optional<TSimReport> TSimReport::FromJson(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    TSimReport report;
    report.Json = document.object();
    const QJsonObject &o = report.Json;
    report.Reason = o.value("reason").toString();
    for (const QJsonValue &v : o.value("commands").toArray())
        report.Commands.append(v.toString());
    for (const QJsonValue &v : o.value("speeds").toArray())
        report.Speeds.append(v.toInteger());
    for (const QJsonValue &v : o.value("arrivalsUs").toArray())
        report.ArrivalsUs.append(v.toInteger());
    for (const QJsonValue &v : o.value("iParams").toArray())
        report.IParams.append(v.toString());
    report.Image = QByteArray::fromHex(o.value("image").toString().toLatin1());
    report.Blocks = o.value("blocks").toInt();
    report.BlocksInOrder = o.value("blocksInOrder").toBool(true);
    const QJsonObject counts = o.value("counts").toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        report.Counts.insert(it.key(), it.value().toInt());
    report.BadChecksums = o.value("badChecksums").toInt();
    report.BytesReceived = o.value("bytesReceived").toInteger();
    report.AnswerWrites = o.value("answerWrites").toInteger();
    return report;
}

TSimulatorProcess::TSimulatorProcess()
{
    // stderr stays apart from the stdout lines the harness reads.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
}

TSimulatorProcess::~TSimulatorProcess()
{
    Kill();
}

QString TSimulatorProcess::ExecutablePath()
{
    return QStringLiteral(KORVANA_SIM_PATH);
}

bool TSimulatorProcess::Start(const QStringList &arguments, int timeoutMs)
{
    if (IsRunning()) {
        FError = "already running";
        return false;
    }
    QStringList all = arguments;
    // A caller's own --report is used if a value follows it; otherwise a path in the temporary
    // directory is appended.
    const qsizetype reportAt = arguments.indexOf("--report");
    if (reportAt >= 0 && reportAt + 1 < arguments.size()) {
        FReportPath = arguments.at(reportAt + 1);
    } else {
        if (!FDirectory.isValid()) {
            FError = "no temporary directory for the report";
            return false;
        }
        FReportPath = FDirectory.filePath("report.json");
        all << "--report" << FReportPath;
    }
    // Without this, a run that writes no report could be credited with the one left by an earlier
    // run.
    QFile::remove(FReportPath);

    FSlavePath.clear();
    FProcess.start(ExecutablePath(), all);
    if (!FProcess.waitForStarted(timeoutMs)) {
        FError = "cannot start " + ExecutablePath() + ": " + FProcess.errorString();
        return false;
    }
    QByteArray line;
    if (!WaitForLine(line, timeoutMs)) {
        FError = "no slave path from the simulator";
        return false;
    }
    FSlavePath = QString::fromLocal8Bit(line);
    return true;
}

// Looks for a buffered line before each wait, because one read can bring several lines and
// waitForReadyRead() only announces new data.
bool TSimulatorProcess::WaitForLine(QByteArray &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!FProcess.canReadLine()) {
        // Blocks on the pipe; false once the time is up or the simulator has gone.
        if (!FProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (!FProcess.canReadLine())
        return false;
    line = FProcess.readLine().trimmed();
    return true;
}

bool TSimulatorProcess::SendSignal(int signal)
{
    const qint64 pid = FProcess.processId();
    // A pid of 0 must not reach kill(), which would signal the harness's own process group.
    if (!IsRunning() || pid <= 0) {
        FError = "the simulator is not running";
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), signal) == 0;
}

std::optional<TSimReport> TSimulatorProcess::RequestReport(int timeoutMs)
{
    if (!SendSignal(SIGUSR1))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    // All lines share one deadline, so skipping other output does not extend the wait.
    while (WaitForLine(line, static_cast<int>(deadline.remainingTime()))) {
        // The simulator prints this line after writing the file, so the file can be read at once.
        if (line.startsWith(ReportLinePrefix))
            return ReadReport();
    }
    FError = "the simulator wrote no report";
    return std::nullopt;
}

std::optional<TSimReport> TSimulatorProcess::Stop(int timeoutMs)
{
    // A simulator that has already gone (a hang-up fault) left its final report.
    if (!IsRunning())
        return ReadReport();
    if (!SendSignal(SIGTERM))
        return std::nullopt;
    // A simulator that outstays the timeout is killed, and no report is read for it.
    if (!WaitForExit(timeoutMs)) {
        Kill();
        return std::nullopt;
    }
    return ReadReport();
}

bool TSimulatorProcess::WaitForExit(int timeoutMs)
{
    // Checked first because waitForFinished() returns false for a process that has already ended.
    if (!IsRunning())
        return true;
    if (FProcess.waitForFinished(timeoutMs))
        return true;
    FError = "the simulator did not exit in time";
    return false;
}

std::optional<TSimReport> TSimulatorProcess::ReadReport() const
{
    QFile file(FReportPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TSimReport::FromJson(file.readAll());
}

// Also called by the destructor, so that the child is ended before FProcess is destroyed.
void TSimulatorProcess::Kill()
{
    if (!IsRunning())
        return;
    FProcess.kill();
    FProcess.waitForFinished(DeadlineMs);
}

QString TSimulatorProcess::ErrorText()
{
    // Reading drains the channel, so the text is gathered in FStderr and later calls still show
    // the earlier output.
    FStderr += FProcess.readAllStandardError();
    return FError + "\n" + QString::fromLocal8Bit(FStderr);
}
