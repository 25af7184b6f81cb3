#pragma once
// The report on a USB adapter's latency timer: the update's time behind each
// timer against the device with no adapter in the same run.

#include "bench/AdapterRuns.h"

#include <QJsonObject>

#include <ostream>

void ReportAdapter(const TAdapterResults &results, std::ostream &out, QJsonObject &json);
