#include "sim/harness/SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr char ReportLinePrefix[] = "report ";

} // namespace

std::optional<TSimReport> TSimReport::fromJson(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    TSimReport report;
    report.json = document.object();
    const QJsonObject &o = report.json;
    report.reason = o.value("reason").toString();
    for (const QJsonValue &v : o.value("commands").toArray())
        report.commands.append(v.toString());
    for (const QJsonValue &v : o.value("speeds").toArray())
        report.speeds.append(v.toInteger());
    for (const QJsonValue &v : o.value("iParams").toArray())
        report.iParams.append(v.toString());
    report.image = QByteArray::fromHex(o.value("image").toString().toLatin1());
    report.blocks = o.value("blocks").toInt();
    report.blocksInOrder = o.value("blocksInOrder").toBool(true);
    const QJsonObject counts = o.value("counts").toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        report.counts.insert(it.key(), it.value().toInt());
    report.badChecksums = o.value("badChecksums").toInt();
    report.bytesReceived = o.value("bytesReceived").toInteger();
    report.answerWrites = o.value("answerWrites").toInteger();
    return report;
}

TSimulatorProcess::TSimulatorProcess()
{
    // stderr stays apart from the stdout lines the harness reads.
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
}

TSimulatorProcess::~TSimulatorProcess()
{
    kill();
}

QString TSimulatorProcess::executablePath()
{
    return QStringLiteral(KORVANA_SIM_PATH);
}

bool TSimulatorProcess::start(const QStringList &arguments, int timeoutMs)
{
    if (isRunning()) {
        FError = "already running";
        return false;
    }
    QStringList all = arguments;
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
    QFile::remove(FReportPath);

    FSlavePath.clear();
    FProcess.start(executablePath(), all);
    if (!FProcess.waitForStarted(timeoutMs)) {
        FError = "cannot start " + executablePath() + ": " + FProcess.errorString();
        return false;
    }
    QByteArray line;
    if (!waitForLine(line, timeoutMs)) {
        FError = "no slave path from the simulator";
        return false;
    }
    FSlavePath = QString::fromLocal8Bit(line);
    return true;
}

bool TSimulatorProcess::waitForLine(QByteArray &line, int timeoutMs)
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

bool TSimulatorProcess::sendSignal(int signal)
{
    const qint64 pid = FProcess.processId();
    if (!isRunning() || pid <= 0) {
        FError = "the simulator is not running";
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), signal) == 0;
}

std::optional<TSimReport> TSimulatorProcess::requestReport(int timeoutMs)
{
    if (!sendSignal(SIGUSR1))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (waitForLine(line, static_cast<int>(deadline.remainingTime()))) {
        if (line.startsWith(ReportLinePrefix))
            return readReport();
    }
    FError = "the simulator wrote no report";
    return std::nullopt;
}

std::optional<TSimReport> TSimulatorProcess::stop(int timeoutMs)
{
    // A simulator that has already gone (a hang-up fault) left its final report.
    if (!isRunning())
        return readReport();
    if (!sendSignal(SIGTERM))
        return std::nullopt;
    if (!waitForExit(timeoutMs)) {
        kill();
        return std::nullopt;
    }
    return readReport();
}

bool TSimulatorProcess::waitForExit(int timeoutMs)
{
    if (!isRunning())
        return true;
    if (FProcess.waitForFinished(timeoutMs))
        return true;
    FError = "the simulator did not exit in time";
    return false;
}

std::optional<TSimReport> TSimulatorProcess::readReport() const
{
    QFile file(FReportPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return TSimReport::fromJson(file.readAll());
}

void TSimulatorProcess::kill()
{
    if (!isRunning())
        return;
    FProcess.kill();
    FProcess.waitForFinished(DeadlineMs);
}

QString TSimulatorProcess::errorText()
{
    FStderr += FProcess.readAllStandardError();
    return FError + "\n" + QString::fromLocal8Bit(FStderr);
}
