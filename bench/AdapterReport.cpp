/*
 * Reports the adapter rounds as table rows on the stream and as an object under "adapter" in the
 * caller's JSON. A row takes one value from each round, reduces them with SpreadOf, and hands
 * PrintRow the shared figures object with a key of its own. The rounds' runs go into the JSON
 * beside those figures.
 */
#include "bench/AdapterReport.h"

#include "bench/FlasherReport.h"
#include "bench/ReportTable.h"
#include "bench/RunMachine.h"

#include <QJsonArray>

#include <cstdio>
#include <string>

void ReportAdapter(const TAdapterResults &results, std::ostream &out, QJsonObject &json)
{
    // With no rounds there is neither text nor an "adapter" key, so a reader of the JSON must
    // allow for its absence.
    if (results.Rounds.empty())
        return;
    const auto &rounds = results.Rounds;
    const double exchanges = static_cast<double>(results.Exchanges);
    out << "USB adapter's latency timer: korvana-flash on six korvana-sim --paced at once, one with no "
           "adapter\n"
           "and five behind a simulated adapter (--adapter-latency MS), "
        << rounds.size()
        << " round(s). Each answer waits for the timer,\n"
           "which starts with its first byte.\n";
    QJsonObject figures;
    PrintRowsHeading(out, "rounds");
    PrintRow(out, "wire alone (no adapter), s",
             SpreadOf(Each(rounds, [](const TAdapterRound &r) { return r.WireSeconds; })), "%.2f", {},
             figures, "wire_alone_s");
    // k picks the timer and its place in TimerSeconds alike, so both arrays must keep one order.
    for (std::size_t k = 0; k < AdapterTimersMs.size(); ++k) {
        const std::string timer = std::to_string(AdapterTimersMs[k]);
        PrintRow(out, "timer " + timer + " ms, s",
                 SpreadOf(Each(rounds, [&](const TAdapterRound &r) { return r.TimerSeconds[k]; })), "%.2f",
                 {}, figures, "timer_" + timer + "_s");
        // The ratio is taken within each round before the spread, so a slow phase of the machine
        // that stretches both times largely cancels out: 12 s behind the timer against 10 s on the
        // wire gives 1.200.
        PrintRow(
            out, "  / wire alone",
            SpreadOf(Each(rounds,
                          [&](const TAdapterRound &r) { return Ratio(r.TimerSeconds[k], r.WireSeconds); })),
            "%.3f", {}, figures, "timer_" + timer + "_wire_ratio");
        PrintRow(out, "  ms added per exchange",
                 SpreadOf(Each(rounds,
                               [&](const TAdapterRound &r) {
                                   // The extra seconds become milliseconds and are shared over one
                                   // device's exchanges: 12 s against 10 s over 8000 exchanges is
                                   // 2000 / 8000 = 0.25 ms.
                                   return Ratio((r.TimerSeconds[k] - r.WireSeconds) * 1e3, exchanges);
                               })),
                 "%.2f", {}, figures, "timer_" + timer + "_ms_added_per_exchange");
    }
    out << "  machine before: " << MachineLoadText(results.Before)
        << "\n           after: " << MachineLoadText(results.After) << "\n\n";
    QJsonArray runs;
    for (const TAdapterRound &round : rounds)
        runs.append(FlasherRunJson(round.Run));
    QJsonArray timers;
    for (const int timer : AdapterTimersMs)
        timers.append(timer);
    // Comes after the table because figures is copied in as it stands; a row printed later would
    // be missing from the JSON.
    json.insert("adapter", QJsonObject{{"timers_ms", timers},
                                       {"rounds", runs},
                                       {"exchanges", static_cast<qint64>(results.Exchanges)},
                                       {"before", MachineJson(results.Before)},
                                       {"after", MachineJson(results.After)},
                                       {"figures", figures}});
}
