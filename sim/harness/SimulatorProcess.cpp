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

std::optional<SimReport> SimReport::fromJson(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    SimReport report;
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

SimulatorProcess::SimulatorProcess()
{
    // stderr stays apart from the stdout lines the harness reads.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

SimulatorProcess::~SimulatorProcess()
{
    kill();
}

QString SimulatorProcess::executablePath()
{
    return QStringLiteral(KORVANA_SIM_PATH);
}

bool SimulatorProcess::start(const QStringList &arguments, int timeoutMs)
{
    if (isRunning()) {
        m_error = "already running";
        return false;
    }
    QStringList all = arguments;
    const qsizetype reportAt = arguments.indexOf("--report");
    if (reportAt >= 0 && reportAt + 1 < arguments.size()) {
        m_reportPath = arguments.at(reportAt + 1);
    } else {
        if (!m_directory.isValid()) {
            m_error = "no temporary directory for the report";
            return false;
        }
        m_reportPath = m_directory.filePath("report.json");
        all << "--report" << m_reportPath;
    }
    QFile::remove(m_reportPath);

    m_slavePath.clear();
    m_process.start(executablePath(), all);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = "cannot start " + executablePath() + ": " + m_process.errorString();
        return false;
    }
    QByteArray line;
    if (!waitForLine(line, timeoutMs)) {
        m_error = "no slave path from the simulator";
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(line);
    return true;
}

bool SimulatorProcess::waitForLine(QByteArray &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // Blocks on the pipe; false once the time is up or the simulator has gone.
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (!m_process.canReadLine())
        return false;
    line = m_process.readLine().trimmed();
    return true;
}

bool SimulatorProcess::sendSignal(int signal)
{
    const qint64 pid = m_process.processId();
    if (!isRunning() || pid <= 0) {
        m_error = "the simulator is not running";
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), signal) == 0;
}

std::optional<SimReport> SimulatorProcess::requestReport(int timeoutMs)
{
    if (!sendSignal(SIGUSR1))
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (waitForLine(line, static_cast<int>(deadline.remainingTime()))) {
        if (line.startsWith(ReportLinePrefix))
            return readReport();
    }
    m_error = "the simulator wrote no report";
    return std::nullopt;
}

std::optional<SimReport> SimulatorProcess::stop(int timeoutMs)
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

bool SimulatorProcess::waitForExit(int timeoutMs)
{
    if (!isRunning())
        return true;
    if (m_process.waitForFinished(timeoutMs))
        return true;
    m_error = "the simulator did not exit in time";
    return false;
}

std::optional<SimReport> SimulatorProcess::readReport() const
{
    QFile file(m_reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SimReport::fromJson(file.readAll());
}

void SimulatorProcess::kill()
{
    if (!isRunning())
        return;
    m_process.kill();
    m_process.waitForFinished(DeadlineMs);
}

QString SimulatorProcess::errorText()
{
    m_stderr += m_process.readAllStandardError();
    return m_error + "\n" + QString::fromLocal8Bit(m_stderr);
}
