#pragma once
// The report on korvana-flash itself: alternated pairs with the bare client
// on the unpaced pty, and its devices: each count of paced devices at once
// against one device alone.

#include "bench/BenchResults.h"

#include <QJsonObject>

#include <ostream>

QJsonObject FlasherRunJson(const TFlasherRun &run);

void ReportFlasher(const TFlasherResults &results, const TBenchTargets &targets, std::ostream &out,
                   QJsonObject &json);
