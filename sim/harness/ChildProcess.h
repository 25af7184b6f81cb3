#pragma once
// Ending a child the harness started: SIGTERM first, so that it can clean up
// (Xvfb removes its lock file, the program releases its line), then SIGKILL
// if it has not gone within 10 s. Returns at once for a child not running.

class QProcess;

void EndChildProcess(QProcess &child);
