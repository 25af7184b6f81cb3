#pragma once
// What a benchmark run prints: tables for people, then one JSON line; and
// the same JSON with the pictures as files in a folder (ReportPictures.h).

#include "bench/BenchResults.h"

#include <QString>

#include <ostream>

// Prints the report; unless folder is empty, writes bench.json and the
// pictures there too (std::runtime_error when bench.json cannot be; a
// picture that cannot be is said in the report).
void PrintBenchReport(const TBenchResults &results, std::ostream &out, const QString &folder);
