#pragma once
// Measurements through the program's own windows (created and shown): the
// full update against a fresh simulator, the program's CPU while one request
// waits out its answer timeout, and the File action used once.

#include "bench/ExchangeFigures.h"
#include "bench/TimedLine.h"

#include <QString>
#include <QStringList>

#include <string>

class TSimulatorProcess;

// Points COM1 at the simulator and runs the port change; std::runtime_error
// when the port does not open.
void OpenCom1On(const TSimulatorProcess &simulator);

// Loads the package through the File action's steps, then runs Start's
// procedure with every exchange timed (and its CPU, unless cpu says not).
// std::runtime_error when the update does not complete.
TExchangeFigures
MeasureUpdateThroughWindows(const QString &packagePath,
                            TTimedLine::TCpuPerExchange cpu = TTimedLine::TCpuPerExchange::Recorded);

// The same against a fresh simulator started with simulatorArguments, which
// must then hold the whole image in order.
TExchangeFigures MeasureWindowsRun(const QString &packagePath, const QStringList &simulatorArguments = {},
                                   TTimedLine::TCpuPerExchange cpu = TTimedLine::TCpuPerExchange::Recorded);

struct TTimeoutWait {
    double WallSeconds = 0;
    double CpuSeconds = 0;
    double CpuPercentOfCore = 0;
    std::string Answer;  // "??" when the request timed out as intended
};

// One request to a device that never answers.
TTimeoutWait MeasureTimeoutWait();

// Presses File: the open dialog shows in the working folder for showMs, and
// is cancelled.
void UseFileOnce(int showMs);
