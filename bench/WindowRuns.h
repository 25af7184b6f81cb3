#pragma once
// Measurements through the program's own windows (created, shown, COM1 open
// on a simulator): the full update, and the program's CPU while one request
// waits out its answer timeout.

#include "bench/ExchangeFigures.h"

#include <QString>

#include <string>

// Loads the package through the File action's steps, then runs Start's
// procedure with every exchange timed. std::runtime_error when the update
// does not complete.
TExchangeFigures MeasureUpdateThroughWindows(const QString &packagePath);

struct TTimeoutWait {
    double WallSeconds = 0;
    double CpuSeconds = 0;
    double CpuPercentOfCore = 0;
    std::string Answer;  // "??" when the request timed out as intended
};

// One request to a device that never answers.
TTimeoutWait MeasureTimeoutWait();
