#include "bench/DisplayRuns.h"

#include "bench/BenchReport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

namespace {

constexpr int ChildRunMs = 300'000;  // a loaded machine, a slow X server

} // namespace

TExchangeFigures MeasureWindowsInChild(const QString &platform, const QString &display)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--windows-run-only")});
    if (!child.waitForFinished(ChildRunMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        throw std::runtime_error("the windows run on " + platform.toStdString() + " failed");
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QJsonDocument json = QJsonDocument::fromJson(lines.last());
    if (!json.isObject())
        throw std::runtime_error("the windows run on " + platform.toStdString() + " printed no figures");
    return FiguresFromJson(json.object());
}
