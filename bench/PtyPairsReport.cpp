/*
 * Prints and records two comparisons on the unpaced pseudo-terminal: the windows against the bare
 * client, and the windows under Xvfb against the windows offscreen. Both reports follow the same
 * path: a table with one row per run, then spreads of figures taken pair by pair, then a JSON
 * object with the raw runs and those figures. Runs are matched by their position, so a ratio sets
 * side by side two runs made close together.
 */
#include "bench/PtyPairsReport.h"

#include "bench/FiguresJson.h"
#include "bench/ReportTable.h"

#include <QJsonArray>

#include <cstdio>
#include <string>

namespace {

// The column widths repeat those of PrintRunRow; change both together.
void PrintRunHeader(std::ostream &out)
{
    char header[300];
    std::snprintf(header, sizeof header, "%-14s %9s %8s %8s %9s %8s %8s %7s %9s %8s %8s\n", "run",
                  "exchanges", "wall s", "exch/s", "median ms", "p99 ms", "max ms", "CPU s", "CPU us/ex",
                  "CPU med", "CPU p99");
    out << header;
}

// The name column is 14 characters wide and a longer name pushes the rest of its row to the right.
// The CPU column per exchange is derived from the run's totals, while the last two come from
// measurements within single exchanges.
void PrintRunRow(std::ostream &out, const std::string &name, const TExchangeFigures &f)
{
    char row[300];
    std::snprintf(row, sizeof row, "%-14s %9zu %8.3f %8.1f %9.3f %8.3f %8.3f %7.3f %9.1f %8.1f %8.1f\n",
                  name.c_str(), f.Exchanges, f.WallSeconds, f.ExchangesPerSecond, f.MedianMs, f.P99Ms,
                  f.MaxMs, f.CpuSeconds, f.CpuUsPerExchange(), f.CpuMedianUs, f.CpuP99Us);
    out << row;
}

// A plain function around the member, so that it can be passed to Each by name as well as called
// within the ratios.
double CpuOf(const TExchangeFigures &f)
{
    return f.CpuUsPerExchange();
}

QJsonArray RunsJson(const std::vector<TExchangeFigures> &runs)
{
    QJsonArray array;
    for (const TExchangeFigures &run : runs)
        array.append(FiguresJson(run));
    return array;
}

}  // namespace

// The bare client's CPU within one exchange is not measured: it prints 0.
void ReportPtyPairs(const std::vector<TRunPair> &pairs, const TBenchTargets &t, std::ostream &out,
                    QJsonObject &json)
{
    out << "Unpaced pty, " << pairs.size() << " alternated pairs, the windows offscreen:\n";
    PrintRunHeader(out);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // "windows " and "bare    " are both eight characters long, which lines up the run numbers
        // that follow, counted from 1.
        PrintRunRow(out, "windows " + std::to_string(i + 1), pairs[i].Windows);
        PrintRunRow(out, "bare    " + std::to_string(i + 1), pairs[i].Bare);
    }
    out << "\n";

    QJsonObject figures;
    PrintRowsHeading(out, "pairs");
    // Each pair gives one ratio and the spread is taken over the ratios, so a slow spell that hits
    // both runs of a pair hardly moves it.
    PrintRow(out, "pty windows / bare client, time",
             SpreadOf(Each(
                 pairs, [](const TRunPair &p) { return Ratio(p.Windows.WallSeconds, p.Bare.WallSeconds); })),
             "%.3f", t.MaxPtyRatio, figures, "windows_bare_ratio");
    PrintRow(out, "  us per exchange the windows add over bare",
             SpreadOf(Each(pairs,
                           [](const TRunPair &p) {
                               // A pair with 3.2 s for the windows, 3.0 s for the bare client and
                               // 1000 exchanges gives 0.2 * 1e6 / 1000 = 200 us. The bare client's
                               // count is the divisor.
                               return Ratio((p.Windows.WallSeconds - p.Bare.WallSeconds) * 1e6,
                                            static_cast<double>(p.Bare.Exchanges));
                           })),
             "%.1f", {}, figures, "windows_us_added_per_exchange");
    PrintRow(out, "pty windows / bare client, CPU",
             SpreadOf(Each(pairs, [](const TRunPair &p) { return Ratio(CpuOf(p.Windows), CpuOf(p.Bare)); })),
             "%.2f", {}, figures, "windows_bare_cpu_ratio");
    PrintRow(out, "  CPU us per exchange, windows",
             SpreadOf(Each(pairs, [](const TRunPair &p) { return CpuOf(p.Windows); })), "%.1f", {}, figures,
             "windows_cpu_us_per_exchange");
    // Only the windows get rows for CPU within one exchange, since the bare client's fields hold
    // no measurement to compare with.
    PrintRow(out, "  CPU us within one exchange, windows, median",
             SpreadOf(Each(pairs, [](const TRunPair &p) { return p.Windows.CpuMedianUs; })), "%.1f", {},
             figures, "windows_cpu_exchange_median_us");
    PrintRow(out, "  CPU us within one exchange, windows, p99",
             SpreadOf(Each(pairs, [](const TRunPair &p) { return p.Windows.CpuP99Us; })), "%.1f", {}, figures,
             "windows_cpu_exchange_p99_us");
    PrintRow(out, "  CPU us per exchange, bare client",
             SpreadOf(Each(pairs, [](const TRunPair &p) { return CpuOf(p.Bare); })), "%.1f", {}, figures,
             "bare_cpu_us_per_exchange");
    out << "\n";

    QJsonArray runs;
    for (const TRunPair &pair : pairs)
        runs.append(QJsonObject{{"windows", FiguresJson(pair.Windows)}, {"bare", FiguresJson(pair.Bare)}});
    // Inserted after the last row, because the JSON keeps the figures object as it is at this
    // moment.
    json.insert("pty_pairs", QJsonObject{{"pairs", runs}, {"figures", figures}});
}

void ReportDisplayRuns(const std::vector<TExchangeFigures> &xvfb,
                       const std::vector<TExchangeFigures> &offscreen, std::ostream &out, QJsonObject &json)
{
    // Both lists are needed for a comparison; if either is empty, nothing is printed and
    // "display_runs" stays out of the JSON.
    if (xvfb.empty() || offscreen.empty())
        return;
    out << "The windows on the unpaced pty in processes of their own, alternated, under Xvfb and "
           "offscreen:\n";
    PrintRunHeader(out);
    for (std::size_t i = 0; i < xvfb.size(); ++i) {
        PrintRunRow(out, "Xvfb " + std::to_string(i + 1), xvfb[i]);
        // The Xvfb list leads the table, so the offscreen index is checked before its row is
        // printed.
        if (i < offscreen.size())
            PrintRunRow(out, "offscreen " + std::to_string(i + 1), offscreen[i]);
    }
    out << "\n";
    QJsonObject figures;
    PrintRowsHeading(out, "runs");
    std::vector<double> cpuRatios;
    std::vector<double> usAdded;
    // Stops at the shorter list, so a ratio is formed only from two runs with the same index. With
    // 3 Xvfb runs and 2 offscreen there are 2 ratios.
    for (std::size_t i = 0; i < xvfb.size() && i < offscreen.size(); ++i) {
        cpuRatios.push_back(Ratio(CpuOf(xvfb[i]), CpuOf(offscreen[i])));
        usAdded.push_back(Ratio((xvfb[i].WallSeconds - offscreen[i].WallSeconds) * 1e6,
                                static_cast<double>(xvfb[i].Exchanges)));
    }
    PrintRow(out, "CPU per exchange, Xvfb / offscreen of the same pair", SpreadOf(cpuRatios), "%.3f", {},
             figures, "xvfb_offscreen_cpu_ratio");
    // These two rows take each list as a whole, not pair by pair, so their medians need not divide
    // to exactly the ratio printed above.
    PrintRow(out, "  CPU us per exchange under Xvfb", SpreadOf(Each(xvfb, CpuOf)), "%.1f", {}, figures,
             "xvfb_cpu_us_per_exchange");
    PrintRow(out, "  CPU us per exchange offscreen", SpreadOf(Each(offscreen, CpuOf)), "%.1f", {}, figures,
             "offscreen_cpu_us_per_exchange");
    PrintRow(out, "  wall us per exchange Xvfb adds over offscreen", SpreadOf(usAdded), "%.1f", {}, figures,
             "xvfb_us_added_per_exchange");
    out << "\n";
    json.insert(
        "display_runs",
        QJsonObject{{"xvfb", RunsJson(xvfb)}, {"offscreen", RunsJson(offscreen)}, {"figures", figures}});
}
