#pragma once
// The report on the unpaced pseudo-terminal: the windows against the bare
// client in alternated pairs, and the windows under Xvfb against offscreen.

#include "bench/BenchResults.h"

#include <QJsonObject>

#include <ostream>
#include <vector>

void ReportPtyPairs(const std::vector<TRunPair> &pairs, const TBenchTargets &targets, std::ostream &out,
                    QJsonObject &json);

void ReportDisplayRuns(const std::vector<TExchangeFigures> &xvfb,
                       const std::vector<TExchangeFigures> &offscreen, std::ostream &out, QJsonObject &json);
