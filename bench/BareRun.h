#pragma once
// The floor: the same update sequence from korvana-bare-client (TRawLine in
// a process of its own, one thread, no Qt) against a fresh simulator.

#include "bench/ExchangeFigures.h"

#include <QString>
#include <QStringList>

// The korvana-bare-client this build made.
QString BareClientExecutablePath();

// The simulator runs with simulatorArguments (--paced for the paced line).
// CpuSeconds is the client's own over the update; CpuMedianUs and CpuP99Us
// are not measured. std::runtime_error when the simulator or the client
// cannot be started or the update does not complete.
TExchangeFigures MeasureBareClient(const QStringList &simulatorArguments = {});
