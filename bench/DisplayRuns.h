#pragma once
// Measurements in a fresh korvana-bench process of their own: the update
// through the windows on a platform of its choosing (under a private Xvfb,
// as under a real X server, or offscreen, so that both are measured alike),
// and the wait of one request in a working folder the program starts in.

#include "bench/ExchangeFigures.h"
#include "bench/WindowRuns.h"

#include <QString>

// Runs korvana-bench --windows-run-only with QT_QPA_PLATFORM=platform (and
// DISPLAY=display unless empty); with paced, against korvana-sim --paced and
// without the CPU of each exchange (the run is only timed). std::runtime_error
// when it fails.
TExchangeFigures MeasureWindowsInChild(const QString &platform, const QString &display = {},
                                       bool paced = false);

// Runs korvana-bench --wait-only in folder: the program starts there, File
// is used once, and one request waits out its timeout.
TTimeoutWait MeasureWaitInChild(const QString &folder);
