#pragma once
// The report on the paced line: the windows, the flasher and the bare client
// in alternated rounds, each against the bare client of its own round, and
// the floor, the bare client against the wire.

#include "bench/BenchResults.h"

#include <QJsonObject>

#include <ostream>
#include <vector>

void ReportPacedRounds(const std::vector<TPacedRound> &rounds, const TBenchTargets &targets,
                       std::ostream &out, QJsonObject &json);
