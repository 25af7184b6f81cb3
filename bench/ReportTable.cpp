/*
 * Turns lists of measured values into figures for the report. SpreadOf condenses the rounds of one
 * measurement, using Median, and PrintRow writes that spread twice: as an aligned text row and as
 * an object under its key in the caller's JSON.
 */
#include "bench/ReportTable.h"

#include <algorithm>
#include <cstdio>

TSpread SpreadOf(std::vector<double> values)
{
    TSpread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    spread.Least = values.front();
    spread.Most = values.back();
    spread.Rounds = values.size();
    // The values are moved away here, so the least, the most and the count have to be read before
    // this.
    spread.Median = Median(std::move(values));
    return spread;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For 1, 2, 4, 9 middle is 2 and the result (2 + 4) / 2 = 3; for three values middle is 1, the
    // second of them.
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Ratio(double a, double b)
{
    // A divisor of zero or less gives 0 instead of an infinite or negative ratio.
    return b > 0 ? a / b : 0;
}

std::string Format(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void PrintRowsHeading(std::ostream &out, const std::string &what)
{
    char line[300];
    std::snprintf(line, sizeof line, "%-56s %10s  %-27s %s\n", "figure", "median",
                  ("least - most, " + what).c_str(), "target");
    out << line;
}

void PrintRow(std::ostream &out, const std::string &name, const TSpread &spread, const char *format,
              std::optional<double> limit, QJsonObject &json, const std::string &key)
{
    const std::string range = Format(format, spread.Least) + " - " + Format(format, spread.Most) + ", "
                              + std::to_string(spread.Rounds);
    QJsonObject figure{{"median", spread.Median},
                       {"least", spread.Least},
                       {"most", spread.Most},
                       {"rounds", static_cast<qint64>(spread.Rounds)}};
    std::string verdict;
    if (limit) {
        // The limit is an upper bound on the median alone, so a median equal to it is met even if
        // the slowest round went over.
        const bool met = spread.Median <= *limit;
        verdict = "<= " + Format("%g", *limit) + (met ? "  met" : "  MISSED");
        figure.insert("limit", *limit);
        figure.insert("met", met);
    }
    char line[400];
    std::snprintf(line, sizeof line, "%-56s %10s  %-27s %s", name.c_str(),
                  Format(format, spread.Median).c_str(), range.c_str(), verdict.c_str());
    std::string text = line;
    // Without a limit the verdict is empty, and the padding before it would leave blanks at the
    // end of the row.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
    json.insert(QString::fromStdString(key), figure);
}

QJsonObject MachineJson(const TMachineLoad &machine)
{
    return QJsonObject{{"cores", machine.Cores},
                       {"load_1min", machine.Load[0]},
                       {"load_5min", machine.Load[1]},
                       {"load_15min", machine.Load[2]}};
}
