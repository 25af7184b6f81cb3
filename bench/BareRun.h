#pragma once
// The baseline: the same update sequence over the bare client (TRawLine)
// against a fresh simulator, with no windows between the bytes and the
// sequence.

#include "bench/ExchangeFigures.h"
#include "package/PackageBuilder.h"

#include <QStringList>

// The simulator runs with simulatorArguments (--paced for the paced line).
// std::runtime_error when the simulator cannot be started or the update
// does not complete.
TExchangeFigures MeasureBareClient(const TPackageContents &contents,
                                   const QStringList &simulatorArguments = {});
