/*
 * Launches Xvfb as a child process, reads the display number it prints and turns it into the name
 * clients put in DISPLAY. Start sets FName only on success and otherwise leaves the reason in
 * FError. Stop hands the child to EndChildProcess, and the destructor goes the same way.
 */
#include "sim/harness/VirtualDisplay.h"

#include "sim/harness/ChildProcess.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

TVirtualDisplay::~TVirtualDisplay()
{
    Stop();
}

QString TVirtualDisplay::ServerPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

bool TVirtualDisplay::Start(int timeoutMs, QSize screen)
{
    const QString server = ServerPath();
    if (server.isEmpty()) {
        FError = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    // The display number arrives on stdout as one line; no TCP, no reset
    // when the last client goes.
    FServer.start(server,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!FServer.waitForStarted(timeoutMs)) {
        FError = QStringLiteral("Xvfb did not start: ") + FServer.errorString();
        return false;
    }
    // The clock starts after the launch, which had its own timeoutMs, so Start may take up to
    // twice that.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    // Output can arrive in pieces: without the newline, the "1" of "12" would pass for the whole
    // number.
    while (!line.contains('\n')) {
        // Also false when the server exits early; its stderr then tells why.
        if (!FServer.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            FError = QStringLiteral("Xvfb reported no display number: ")
                     + QString::fromLocal8Bit(FServer.readAllStandardError());
            return false;
        }
        line += FServer.readAllStandardOutput();
    }
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (!ok) {
        FError = QStringLiteral("Xvfb wrote no display number: ") + QString::fromLocal8Bit(line);
        return false;
    }
    FName = QStringLiteral(":%1").arg(number);
    return true;
}

void TVirtualDisplay::Stop()
{
    EndChildProcess(FServer);
}
