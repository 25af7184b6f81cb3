/*
 * Runs a private Xvfb process and learns from its stdout which display number it took. start()
 * launches the server, blocks until a whole line has arrived and turns it into the ":N" name that
 * clients connect to. stop() ends the process; the destructor calls it too, so the server does not
 * outlive its object.
 */
#include "tests/x11/VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

QString VirtualDisplay::serverPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

bool VirtualDisplay::start(int timeoutMs)
{
    const QString server = serverPath();
    if (server.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // The display number arrives on stdout as one line; no TCP, no reset
    // when the last client goes.
    m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return false;
    }
    // A fresh budget: the launch above may already have used up to timeoutMs, so a start can take
    // nearly twice that.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    // The line may come in pieces: "9" and then "9\n" must give 99, not 9.
    while (!line.contains('\n')) {
        if (!m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = QStringLiteral("Xvfb reported no display number: ") +
                      QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        line += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = line.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb wrote no display number: ") + QString::fromLocal8Bit(line);
        return false;
    }
    m_name = QStringLiteral(":%1").arg(number);
    return true;
}

void VirtualDisplay::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Asked to quit first and killed only after 10 s, so this can block for about 20 s.
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}
