/*
 * Prints the tables on the flasher and gathers the same runs in one JSON object. PrintPtyPairs and
 * PrintDevices each print a table of single runs first and then summary rows through PrintRow,
 * which is given the shared figures object and a key for each row. ReportFlasher calls each of
 * them only when it has runs to show, then puts the runs themselves beside the figures.
 */
#include "bench/FlasherReport.h"

#include "bench/FiguresJson.h"
#include "bench/ReportTable.h"

#include <QJsonArray>

#include <cstdio>
#include <string>

namespace {

void PrintPtyPairs(const std::vector<TFlasherPair> &pairs, std::ostream &out, QJsonObject &figures)
{
    char line[300];
    out << "Unpaced pty, " << pairs.size() << " alternated pairs (flasher, then the bare client):\n";
    std::snprintf(line, sizeof line, "%-10s %8s %10s %7s %7s\n", "run", "wall s", "device s", "CPU s",
                  "RSS MB");
    out << line;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const TFlasherRun &f = pairs[i].Flasher;
        const TExchangeFigures &b = pairs[i].Bare;
        // Each pair takes two lines. The bare client's time runs from the first request to the
        // last answer, so it stands in the device column, where it compares with the flasher's
        // update, and its wall column holds a dash.
        std::snprintf(line, sizeof line, "%-10s %8.3f %10.3f %7.3f %7.1f\n",
                      ("flasher " + std::to_string(i + 1)).c_str(), f.WallSeconds, f.SlowestDeviceSeconds(),
                      f.CpuSeconds, f.PeakRssMB);
        out << line;
        std::snprintf(line, sizeof line, "%-10s %8s %10.3f %7.3f %7.1f\n",
                      ("bare " + std::to_string(i + 1)).c_str(), "-", b.WallSeconds, b.CpuSeconds,
                      b.PeakRssMB);
        out << line;
    }
    out << "\n";
    // The microseconds the flasher adds to one exchange: the difference of the two times, spread
    // over the bare run's exchanges. With 2.1 s against 2.0 s over 1000 exchanges that is 100 us.
    // The caller chooses which of the flasher's times to compare; the difference is negative when
    // the flasher was the faster.
    const auto addedOver = [](const TFlasherPair &p, double flasherSeconds) {
        return Ratio((flasherSeconds - p.Bare.WallSeconds) * 1e6, static_cast<double>(p.Bare.Exchanges));
    };
    PrintRowsHeading(out, "pairs");
    // Each ratio is taken within its pair before SpreadOf sees the list, so a load that slowed
    // both neighbours largely cancels out. The empty braces stand where PrintDevices passes a
    // target: the rows on the pty have none.
    PrintRow(out, "pty flasher / bare client, time",
             SpreadOf(Each(pairs,
                           [](const TFlasherPair &p) {
                               return Ratio(p.Flasher.SlowestDeviceSeconds(), p.Bare.WallSeconds);
                           })),
             "%.3f", {}, figures, "pty_flasher_bare_ratio");
    PrintRow(
        out, "  us per exchange the flasher adds over bare",
        SpreadOf(Each(pairs,
                      [&](const TFlasherPair &p) { return addedOver(p, p.Flasher.SlowestDeviceSeconds()); })),
        "%.1f", {}, figures, "pty_flasher_us_added_per_exchange");
    // Against the same bare time as the row above, so the two rows differ by what the process
    // spends outside the slowest device's update, shared out over the exchanges.
    PrintRow(
        out, "  the same from the process's wall time",
        SpreadOf(Each(pairs, [&](const TFlasherPair &p) { return addedOver(p, p.Flasher.WallSeconds); })),
        "%.1f", {}, figures, "pty_flasher_process_us_added_per_exchange");
    PrintRow(
        out, "pty flasher / bare client, CPU",
        SpreadOf(Each(pairs,
                      [](const TFlasherPair &p) { return Ratio(p.Flasher.CpuSeconds, p.Bare.CpuSeconds); })),
        "%.2f", {}, figures, "pty_flasher_bare_cpu_ratio");
    PrintRow(out, "  flasher CPU us per exchange",
             SpreadOf(Each(pairs, [](const TFlasherPair &p) { return p.Flasher.CpuUsPerDeviceExchange(); })),
             "%.1f", {}, figures, "pty_flasher_cpu_us_per_exchange");
    out << "\n";
}

// Needs at least one step, which ReportFlasher checks before the call, and needs the run with one
// device to come first: every ratio in the table and in the rows below is taken against
// steps.front().
void PrintDevices(const std::vector<TDevicesStep> &steps, const TBenchTargets &t, std::ostream &out,
                  QJsonObject &figures)
{
    const TFlasherRun &one = steps.front().Run;
    char line[300];
    out << "Paced devices at once (korvana-sim --paced each), one run of each count on simulators of its "
           "own:\n"
           "slowest: the slowest device's \"seconds\"; cores: the flasher's CPU over its wall time; CPU per\n"
           "exchange: the flasher's, divided by every device's exchanges; VmHWM: the flasher's peak.\n";
    std::snprintf(line, sizeof line, "%7s %8s %9s %8s %6s %12s %9s  %s\n", "devices", "wall s", "slowest s",
                  "/ one", "cores", "CPU us/ex/dev", "VmHWM MB", "load before -> after (1 min)");
    out << line;
    for (const TDevicesStep &step : steps) {
        const TFlasherRun &r = step.Run;
        // The fourth column is the slowest device against the lone one: 10.2 s against 10.0 s
        // prints 1.0200. Load[0] is the one-minute average, and ReadMachineLoad leaves -1 there
        // when the system gave no averages.
        std::snprintf(line, sizeof line, "%7d %8.3f %9.3f %8.4f %6.3f %12.1f %9.1f  %.2f -> %.2f\n",
                      r.Devices, r.WallSeconds, r.SlowestDeviceSeconds(),
                      Ratio(r.SlowestDeviceSeconds(), one.SlowestDeviceSeconds()), r.CoreFraction(),
                      r.CpuUsPerDeviceExchange(), r.PeakRssMB, step.Before.Load[0], step.After.Load[0]);
        out << line;
    }
    out << "(" << steps.front().Before.Cores << " cores; other work on the machine moves these figures)\n\n";
    PrintRowsHeading(out, "runs");
    for (const TDevicesStep &step : steps) {
        // The lone device is the base of the ratios, so a row for it would only compare it with
        // itself.
        if (step.Run.Devices == 1)
            continue;
        const TFlasherRun &r = step.Run;
        // The count becomes part of each key, so the rows of different counts stay apart in the
        // one figures object: 8 devices give devices_8_ratio, devices_8_cores and so on.
        const std::string n = std::to_string(r.Devices);
        // Each step holds one run, so its value is wrapped as a spread of a single number to suit
        // PrintRow.
        const auto single = [](double value) { return SpreadOf({value}); };
        // Of the four rows for a count, only this one carries a target. At the default 1.03, a
        // device that takes 10.0 s alone leaves the slowest of many about 10.3 s.
        PrintRow(out, n + " paced devices at once / one alone, slowest",
                 single(Ratio(r.SlowestDeviceSeconds(), one.SlowestDeviceSeconds())), "%.4f",
                 t.MaxDevicesRatio, figures, "devices_" + n + "_ratio");
        PrintRow(out, "  flasher's cores with " + n, single(r.CoreFraction()), "%.3f", {}, figures,
                 "devices_" + n + "_cores");
        PrintRow(out, "  flasher CPU us per exchange per device with " + n,
                 single(r.CpuUsPerDeviceExchange()), "%.1f", {}, figures,
                 "devices_" + n + "_cpu_us_per_device_exchange");
        PrintRow(out, "  flasher VmHWM with " + n + ", MB", single(r.PeakRssMB), "%.1f", {}, figures,
                 "devices_" + n + "_vmhwm_mb");
    }
    out << "\n";
}

}  // namespace

// Here "exchanges" is the count of one device, while the CPU per exchange is divided by the
// exchanges of all devices: 2 s of CPU for 4 devices with 1000 exchanges each is 500 us, not 2000.
QJsonObject FlasherRunJson(const TFlasherRun &run)
{
    QJsonArray devices;
    for (double seconds : run.DeviceSeconds)
        devices.append(seconds);
    return QJsonObject{{"devices", run.Devices},
                       {"wall_s", run.WallSeconds},
                       {"cpu_s", run.CpuSeconds},
                       {"core_fraction", run.CoreFraction()},
                       {"cpu_us_per_device_exchange", run.CpuUsPerDeviceExchange()},
                       {"peak_rss_mb", run.PeakRssMB},
                       {"exchanges", static_cast<qint64>(run.Exchanges)},
                       {"device_seconds", devices}};
}

// The flasher's "seconds" is its update of the device; the process's wall
// time also holds its start, the package and the port.
void ReportFlasher(const TFlasherResults &f, const TBenchTargets &t, std::ostream &out, QJsonObject &json)
{
    out << "korvana-flash PACKAGE --port PTY ... --json --quiet, the executable itself; CPU: the flasher's "
           "own\n"
        << "(wait4), the simulators not counted; device s: the slowest device's \"seconds\" from --json.\n\n";
    // Filled by the summary rows of both tables; a table that is skipped adds nothing to it.
    QJsonObject figures;
    if (!f.PtyPairs.empty())
        PrintPtyPairs(f.PtyPairs, out, figures);
    if (!f.Devices.empty())
        PrintDevices(f.Devices, t, out, figures);

    // The runs are written whether or not a table was printed. An empty vector gives an empty
    // array, so the object has its three keys in every report.
    QJsonArray pairs;
    for (const TFlasherPair &pair : f.PtyPairs)
        pairs.append(
            QJsonObject{{"flasher", FlasherRunJson(pair.Flasher)}, {"bare", FiguresJson(pair.Bare)}});
    QJsonArray devices;
    for (const TDevicesStep &step : f.Devices)
        devices.append(QJsonObject{{"run", FlasherRunJson(step.Run)},
                                   {"before", MachineJson(step.Before)},
                                   {"after", MachineJson(step.After)}});
    json.insert("flasher", QJsonObject{{"pty_pairs", pairs}, {"devices", devices}, {"figures", figures}});
}
