/*
 * Ends a child in two stages, each waiting at most 10 s, so a call can block for about 20 s.
 */
#include "sim/harness/ChildProcess.h"

#include <QProcess>

void EndChildProcess(QProcess &child)
{
    constexpr int EndDeadlineMs = 10000;
    if (child.state() == QProcess::NotRunning)
        return;
    child.terminate();
    if (!child.waitForFinished(EndDeadlineMs)) {
        child.kill();
        child.waitForFinished(EndDeadlineMs);
    }
}
