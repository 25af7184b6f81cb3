#pragma once
// The rows every part of the report prints: a figure as the median of its
// rounds with their least and most, and for a target its limit and verdict;
// the same in the report's JSON.

#include "bench/FlasherRuns.h"

#include <QJsonObject>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct TSpread {
    double Median = 0;
    double Least = 0;
    double Most = 0;
    std::size_t Rounds = 0;
};

TSpread SpreadOf(std::vector<double> values);
double Median(std::vector<double> values);
double Ratio(double a, double b);
std::string Format(const char *format, double value);

// One figure of each item.
template <typename T, typename Figure>
std::vector<double> Each(const std::vector<T> &items, Figure figure)
{
    std::vector<double> values;
    for (const T &item : items)
        values.push_back(figure(item));
    return values;
}

// The head of a table of rows; what names the rounds ("pairs", "rounds").
void PrintRowsHeading(std::ostream &out, const std::string &what);

// name, median, (least – most, n rounds); with a limit, "<= limit met" or
// MISSED. key names it in json.
void PrintRow(std::ostream &out, const std::string &name, const TSpread &spread, const char *format,
              std::optional<double> limit, QJsonObject &json, const std::string &key);

QJsonObject MachineJson(const TMachineLoad &machine);
