#pragma once
// The update through the windows in a fresh korvana-bench process on a
// platform of its own: under a private Xvfb as under a real X server, or
// offscreen, so that both are measured alike.

#include "bench/ExchangeFigures.h"

#include <QString>

// Runs korvana-bench --windows-run-only with QT_QPA_PLATFORM=platform (and
// DISPLAY=display unless empty). std::runtime_error when it fails.
TExchangeFigures MeasureWindowsInChild(const QString &platform, const QString &display = {});
