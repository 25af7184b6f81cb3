/*
 * Starts the bench's own executable again with a switch that selects one measurement, waits for it
 * to end and reads the figures from the last line of its stdout. Both measurements go through
 * RunChild and differ in the arguments, environment and working folder they give it, and in which
 * FiguresJson reader takes the object.
 */
#include "bench/DisplayRuns.h"

#include "bench/FiguresJson.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace {

constexpr int ChildRunMs = 300'000;  // a loaded machine, a slow X server

// Runs korvana-bench with arguments and returns the JSON object of its last line.
QJsonObject RunChild(const QStringList &arguments, const QProcessEnvironment &environment,
                     const QString &folder, const std::string &what)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // A time-out, a crash and a non-zero exit code all end here. The kill matters after a
    // time-out, when the child still runs, and the second wait lets it go before the QProcess is
    // destroyed.
    if (!child.waitForFinished(ChildRunMs) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        throw std::runtime_error(what + " failed");
    }
    // Without the trim, the newline that ends the output would make the last piece empty. A child
    // that printed nothing still gives one empty piece, which then fails as not being an object.
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QJsonDocument json = QJsonDocument::fromJson(lines.last());
    if (!json.isObject())
        throw std::runtime_error(what + " printed no figures");
    return json.object();
}

}  // namespace

TExchangeFigures MeasureWindowsInChild(const QString &platform, const QString &display, bool paced)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QStringList arguments{QStringLiteral("--windows-run-only")};
    if (paced)
        arguments << QStringLiteral("--paced-line");
    return FiguresFromJson(
        RunChild(arguments, environment, {}, "the windows run on " + platform.toStdString()));
}

TTimeoutWait MeasureWaitInChild(const QString &folder)
{
    return WaitFromJson(RunChild({QStringLiteral("--wait-only")}, QProcessEnvironment::systemEnvironment(),
                                 folder, "the wait in the busy folder"));
}
