/*
 * Turns measured runs into a text report for a person and one compact JSON object for a program,
 * both on the same stream. PrintBenchReport drives it: each section prints its tables and adds its
 * part to a shared QJsonObject, which is written last, so the JSON is the report's final line. In
 * the update and flasher sections Each and Median reduce runs to single figures, and PrintTarget
 * puts a figure into the text and into a targets object, with a verdict where there is a limit.
 * FiguresJson and WaitJson have reading counterparts that rebuild the structs from the same keys.
 */
#include "bench/BenchReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The format must hold one conversion for a double, because value goes through varargs without a
// type check. Text past 63 characters is cut.
std::string Format(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const char *Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Takes the list by value because sorting reorders it. An even count gives the mean of the two
// middle values: 1, 4, 2, 3 sorts to 1, 2, 3, 4, middle is 2, and (2 + 3) / 2 is 2.5. An empty
// list gives 0, since there is no middle element to read.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Makes one number per item, in the items' order, as input for Median. The figure may be a
// function or a lambda whose result converts to double. Each(pairs, WallRatioOf) forms the ratio
// inside each pair first, so the median taken from it is a median of ratios, not a ratio of
// medians.
template <typename T, typename Figure>
std::vector<double> Each(const std::vector<T> &items, Figure figure)
{
    std::vector<double> values;
    for (const T &item : items)
        values.push_back(figure(item));
    return values;
}

// A divisor of zero or less gives 0 instead of infinity or NaN, for which JSON has no number.
// Figures with nothing to divide by therefore come out as 0.
double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

// Wraps the method as a plain function so that it can be handed to Each by name.
double CpuOf(const TExchangeFigures &f)
{
    return f.CpuUsPerExchange();
}

// Compares the two runs of one pair with each other: 2.2 s in the windows against 2.0 s bare gives
// 1.1.
double WallRatioOf(const TRunPair &p)
{
    return Ratio(p.Windows.WallSeconds, p.Bare.WallSeconds);
}

// Spreads the extra wall time over the bare run's exchanges, which relies on both runs making the
// same number. With 3.0 s against 2.2 s and 8000 exchanges, 800,000 us / 8000 gives 100 us. The
// result is negative when the windows were the faster of the two.
double UsAddedOf(const TRunPair &p)
{
    return Ratio((p.Windows.WallSeconds - p.Bare.WallSeconds) * 1e6, static_cast<double>(p.Bare.Exchanges));
}

// The widths here must stay equal to those in PrintRunRow, or the headings drift away from their
// columns.
void PrintRunHeader(std::ostream &out)
{
    char header[300];
    std::snprintf(header, sizeof header, "%-14s %9s %8s %8s %9s %8s %8s %7s %9s %8s %8s\n", "run",
                  "exchanges", "wall s", "exch/s", "median ms", "p99 ms", "max ms", "CPU s", "CPU us/ex",
                  "CPU med", "CPU p99");
    out << header;
}

// A name longer than 14 characters pushes the rest of the row to the right. The newline is written
// apart from the buffer, so the row still ends properly if snprintf has to cut it.
void PrintRunRow(std::ostream &out, const std::string &name, const TExchangeFigures &f)
{
    char row[300];
    std::snprintf(row, sizeof row, "%-14s %9zu %8.3f %8.1f %9.3f %8.3f %8.3f %7.3f %9.1f %8.1f %8.1f",
                  name.c_str(), f.Exchanges, f.WallSeconds, f.ExchangesPerSecond, f.MedianMs, f.P99Ms,
                  f.MaxMs, f.CpuSeconds, f.CpuUsPerExchange(), f.CpuMedianUs, f.CpuP99Us);
    out << row << "\n";
}

// The bare client's CPU within one exchange is not measured: it prints 0.
void PrintPairs(std::ostream &out, const std::vector<TRunPair> &pairs)
{
    PrintRunHeader(out);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PrintRunRow(out, "windows " + std::to_string(i + 1), pairs[i].Windows);
        // The spaces after the word make it as long as "windows ", so the pair numbers stand under
        // each other.
        PrintRunRow(out, "bare    " + std::to_string(i + 1), pairs[i].Bare);
    }
    out << "\n";
}

// One row of the figures table; a limit makes it a target with a verdict.
void PrintTarget(std::ostream &out, const char *name, double figure, const char *format,
                 std::optional<double> limit, QJsonObject &targets, const char *key)
{
    char line[300];
    // Rounding touches the printed text alone. The comparison and the JSON use the full figure, so
    // 1.0504 against a limit of 1.05 prints as 1.050 with "%.3f" and is still missed.
    const std::string value = Format(format, figure);
    if (limit) {
        // The limit itself still counts as met.
        const bool met = figure <= *limit;
        std::snprintf(line, sizeof line, "%-58s %10s   <= %-7s %s\n", name, value.c_str(),
                      Format("%g", *limit).c_str(), Verdict(met));
        // Inserting under a key that is already there replaces the old entry, so keys must differ
        // within one targets object.
        targets.insert(QString::fromUtf8(key),
                       QJsonObject{{"figure", figure}, {"limit", *limit}, {"met", met}});
    } else {
        std::snprintf(line, sizeof line, "%-58s %10s\n", name, value.c_str());
        // Without limit and met in the entry, a reader of the JSON can tell a plain figure from a
        // target.
        targets.insert(QString::fromUtf8(key), QJsonObject{{"figure", figure}});
    }
    out << line;
}

// Array order is the order of the pairs, so index 0 is the pair printed as number 1.
QJsonArray PairsJson(const std::vector<TRunPair> &pairs)
{
    QJsonArray array;
    for (const TRunPair &pair : pairs)
        array.append(QJsonObject{{"windows", FiguresJson(pair.Windows)}, {"bare", FiguresJson(pair.Bare)}});
    return array;
}

QJsonArray RunsJson(const std::vector<TExchangeFigures> &runs)
{
    QJsonArray array;
    for (const TExchangeFigures &run : runs)
        array.append(FiguresJson(run));
    return array;
}

// Reports a single long run, so nothing here is a median. The rows and their verdicts are laid out
// by hand instead of through PrintTarget, so a new limit has to be added to the text and to the
// nested targets object separately.
void PrintChattyLine(const TChattyLineFigures &c, const TBenchTargets &t, std::ostream &out,
                     QJsonObject &json)
{
    // The larger of the two readings is judged: a max of 210 MB with an end of 212 MB gives 212.
    const double rss = std::max(c.RssMaxMB, c.RssEndMB);
    const bool rssMet = rss <= t.MaxChattyRssMB;
    const bool p99Met = c.LatenessP99Ms <= t.MaxLatenessP99Ms;
    const bool maxMet = c.LatenessMaxMs <= t.MaxLatenessMs;
    char line[300];
    out << "Chatty line: " << Format("%.0f", c.Seconds)
        << " s of non-zero bytes with a 0x00 every 64 at full pty speed, terminal window open, DUMP capture "
           "on\n\n";
    // The casts match %llu whatever the width of the counters' own types; a mismatch in a varargs
    // call is undefined behaviour.
    std::snprintf(
        line, sizeof line,
        "bytes sent %llu, handed over %llu, chunks accepted %llu, dropped whole %llu, e_Receive %d chars\n",
        static_cast<unsigned long long>(c.BytesSent), static_cast<unsigned long long>(c.BytesReceived),
        static_cast<unsigned long long>(c.ChunksAccepted), static_cast<unsigned long long>(c.ChunksDropped),
        c.ReceiveFieldChars);
    out << line;
    std::snprintf(line, sizeof line, "RSS start %.1f MB, max %.1f MB, end %.1f MB; 50 ms timer: %llu ticks\n",
                  c.RssStartMB, c.RssMaxMB, c.RssEndMB, static_cast<unsigned long long>(c.TimerTicks));
    out << line;
    // CaptureComplete arrives already decided. The two byte counts are printed beside it for the
    // reader and are not compared here.
    std::snprintf(line, sizeof line, "capture %llu bytes, expected %llu: %s\n\n",
                  static_cast<unsigned long long>(c.CaptureBytes),
                  static_cast<unsigned long long>(c.ExpectedCaptureBytes),
                  c.CaptureComplete ? "every byte of every accepted chunk" : "INCOMPLETE");
    out << line;
    out << "target                          figure       limit   result\n";
    out << "RSS, MB (10^6 bytes)         " << Format("%9.1f", rss)
        << "   <= " << Format("%5.1f", t.MaxChattyRssMB) << "   " << Verdict(rssMet) << "\n";
    out << "timer lateness p99, ms       " << Format("%9.1f", c.LatenessP99Ms)
        << "   <= " << Format("%5.1f", t.MaxLatenessP99Ms) << "   " << Verdict(p99Met) << "\n";
    out << "timer lateness max, ms       " << Format("%9.1f", c.LatenessMaxMs)
        << "   <= " << Format("%5.1f", t.MaxLatenessMs) << "   " << Verdict(maxMet) << "\n";
    out << "capture complete                " << (c.CaptureComplete ? "yes" : " no") << "               "
        << Verdict(c.CaptureComplete) << "\n\n";
    // Counters are cast to qint64 because QJsonValue has no unsigned constructor. The judged RSS
    // is not stored under a key of its own; it is the larger of rss_max_mb and rss_end_mb.
    json.insert("chatty_line", QJsonObject{
                                   {"seconds", c.Seconds},
                                   {"bytes_sent", static_cast<qint64>(c.BytesSent)},
                                   {"bytes_received", static_cast<qint64>(c.BytesReceived)},
                                   {"chunks_accepted", static_cast<qint64>(c.ChunksAccepted)},
                                   {"chunks_dropped", static_cast<qint64>(c.ChunksDropped)},
                                   {"rss_start_mb", c.RssStartMB},
                                   {"rss_max_mb", c.RssMaxMB},
                                   {"rss_end_mb", c.RssEndMB},
                                   {"timer_ticks", static_cast<qint64>(c.TimerTicks)},
                                   {"lateness_p99_ms", c.LatenessP99Ms},
                                   {"lateness_max_ms", c.LatenessMaxMs},
                                   {"capture_bytes", static_cast<qint64>(c.CaptureBytes)},
                                   {"capture_complete", c.CaptureComplete},
                                   {"targets", QJsonObject{{"rss_mb_max", t.MaxChattyRssMB},
                                                           {"lateness_p99_ms_max", t.MaxLatenessP99Ms},
                                                           {"lateness_max_ms_max", t.MaxLatenessMs},
                                                           {"rss_met", rssMet},
                                                           {"lateness_p99_met", p99Met},
                                                           {"lateness_max_met", maxMet}}},
                               });
}

// Keeps the time of each device in the run's order. The slowest one, which the text tables show,
// is not stored but can be found from device_seconds.
QJsonObject FlasherRunJson(const TFlasherRun &run)
{
    QJsonArray devices;
    for (double seconds : run.DeviceSeconds)
        devices.append(seconds);
    return QJsonObject{{"devices", run.Devices},       {"wall_s", run.WallSeconds},
                       {"cpu_s", run.CpuSeconds},      {"core_fraction", run.CoreFraction()},
                       {"peak_rss_mb", run.PeakRssMB}, {"device_seconds", devices}};
}

// The columns follow the header built in PrintFlasher. Wall time and device time stand side by
// side because the first covers the process and the second the update of its slowest device.
void PrintFlasherRow(std::ostream &out, const std::string &name, const TFlasherRun &run)
{
    char row[300];
    std::snprintf(row, sizeof row, "%-14s %7d %8.3f %10.3f %7.3f %6.3f %7.1f\n", name.c_str(), run.Devices,
                  run.WallSeconds, run.SlowestDeviceSeconds(), run.CpuSeconds, run.CoreFraction(),
                  run.PeakRssMB);
    out << row;
}

// The three loads are the averages over 1, 5 and 15 minutes in that order, as the keys in
// MachineJson show.
std::string MachineText(const TMachineLoad &machine)
{
    char text[120];
    std::snprintf(text, sizeof text, "%d cores, load average %.2f %.2f %.2f", machine.Cores, machine.Load[0],
                  machine.Load[1], machine.Load[2]);
    return text;
}

QJsonObject MachineJson(const TMachineLoad &machine)
{
    return QJsonObject{{"cores", machine.Cores},
                       {"load_1min", machine.Load[0]},
                       {"load_5min", machine.Load[1]},
                       {"load_15min", machine.Load[2]}};
}

// The flasher's "seconds" is its update of the device; the process's wall
// time also holds its start, the package and the port.
void PrintFlasher(const TFlasherResults &f, const TBenchTargets &t, std::ostream &out, QJsonObject &json)
{
    // The flasher has a targets object of its own, nested under "flasher" at the end, so its keys
    // cannot replace those of the update.
    QJsonObject targets;
    out << "korvana-flash PACKAGE --port PTY ... --json --quiet, the executable itself; CPU: the flasher's "
           "own\n"
        << "(wait4), the simulators not counted; device s: the slowest device's \"seconds\" from --json.\n\n";
    // Built once because the unpaced and the paced tables share it. A change of width here also
    // needs one in PrintFlasherRow and in the bare row below.
    char header[200];
    std::snprintf(header, sizeof header, "%-14s %7s %8s %10s %7s %6s %7s\n", "run", "devices", "wall s",
                  "device s", "CPU s", "cores", "RSS MB");
    out << "Unpaced pty, " << f.PtyPairs.size() << " alternated pairs (flasher, then the bare client):\n"
        << header;
    for (std::size_t i = 0; i < f.PtyPairs.size(); ++i) {
        PrintFlasherRow(out, "flasher " + std::to_string(i + 1), f.PtyPairs[i].Flasher);
        const TExchangeFigures &bare = f.PtyPairs[i].Bare;
        char row[200];
        // The bare client's wall time goes under "device s", where it stands against the flasher's
        // slowest device. The process wall column gets a dash, and the row stops after the CPU
        // because cores and RSS are not shown for it.
        std::snprintf(row, sizeof row, "%-14s %7d %8s %10.3f %7.3f\n",
                      ("bare    " + std::to_string(i + 1)).c_str(), 1, "-", bare.WallSeconds,
                      bare.CpuSeconds);
        out << row;
    }
    // Either paced run may be absent, so the heading is printed when at least one of them is
    // there.
    if (f.PacedAlone || f.PacedMany) {
        out << "\nPaced line (korvana-sim --paced), one run each:\n" << header;
        if (f.PacedAlone)
            PrintFlasherRow(out, "alone", *f.PacedAlone);
        if (f.PacedMany)
            PrintFlasherRow(out, "at once", *f.PacedMany);
        // The load is shown when both readings exist, since one alone cannot tell whether it
        // changed during the run.
        if (f.MachineBefore && f.MachineAfter)
            out << "machine before the devices at once: " << MachineText(*f.MachineBefore)
                << "\n           after: " << MachineText(*f.MachineAfter)
                << "\n(other work on the machine moves these figures; RSS MB: the flasher's peak, VmHWM)\n";
    }
    out << "\n";

    // The flasher's time is a parameter so that one formula serves both the device's time and the
    // whole process's. The exchange count comes from the bare run of the pair. With 2.4 s against
    // 2.0 s and 8000 exchanges, 400,000 us / 8000 gives 50 us.
    const auto addedOf = [](const TFlasherPair &p, double flasherSeconds) {
        return Ratio((flasherSeconds - p.Bare.WallSeconds) * 1e6, static_cast<double>(p.Bare.Exchanges));
    };
    char heading[120];
    std::snprintf(heading, sizeof heading, "%-58s %10s   %s\n",
                  "flasher figure (a median over the pairs above)", "figure", "limit");
    out << heading;
    PrintTarget(
        out, "pty us the flasher adds per exchange over bare",
        Median(Each(f.PtyPairs,
                    [&](const TFlasherPair &p) { return addedOf(p, p.Flasher.SlowestDeviceSeconds()); })),
        "%.1f", t.MaxFlasherUsAdded, targets, "flasher_us_added_per_exchange");
    PrintTarget(
        out, "  the same from the process's wall time",
        Median(Each(f.PtyPairs, [&](const TFlasherPair &p) { return addedOf(p, p.Flasher.WallSeconds); })),
        "%.1f", {}, targets, "flasher_process_us_added_per_exchange");
    // This is the CPU of the whole process, start included, divided by the bare run's exchanges,
    // so a fixed start cost is spread over them too.
    PrintTarget(out, "  flasher CPU us per exchange, unpaced pty",
                Median(Each(f.PtyPairs,
                            [](const TFlasherPair &p) {
                                return Ratio(p.Flasher.CpuSeconds * 1e6,
                                             static_cast<double>(p.Bare.Exchanges));
                            })),
                "%.1f", {}, targets, "flasher_cpu_us_per_exchange");
    // The bytes are the same on every line; the bare client counts them.
    const double wire = f.PtyPairs.empty() ? 0 : f.PtyPairs.front().Bare.WireSeconds;
    // The wire time comes from the first unpaced pair. Without a pair it is 0, and Ratio then
    // gives 0 for the figure.
    if (f.PacedAlone) {
        PrintTarget(out, "paced flasher / wire time", Ratio(f.PacedAlone->SlowestDeviceSeconds(), wire),
                    "%.4f", t.MaxFlasherWireRatio, targets, "flasher_wire_ratio");
        PrintTarget(out, "  wire time, s", wire, "%.3f", {}, targets, "wire_s");
    }
    // These figures set the run with many devices against the run with one, so both have to be
    // there.
    if (f.PacedAlone && f.PacedMany) {
        const std::string many = std::to_string(f.PacedMany->Devices);
        // Devices served fully in parallel would give 1. If one alone takes 20 s and many at once
        // take 20.4 s, the figure is 1.02.
        PrintTarget(out, (many + " paced devices at once / one alone, wall").c_str(),
                    Ratio(f.PacedMany->WallSeconds, f.PacedAlone->WallSeconds), "%.4f", t.MaxParallelRatio,
                    targets, "flasher_parallel_ratio");
        // The note is for the reader alone: it changes neither the verdict just printed nor its
        // JSON entry.
        if (f.MachineBefore && f.MachineBefore->Cores < t.ParallelCoresAtLeast)
            out << "  (the limit holds on " << t.ParallelCoresAtLeast << " cores or more; this machine has "
                << f.MachineBefore->Cores << ")\n";
        PrintTarget(out, ("flasher CPU with " + many + " paced devices, of a core").c_str(),
                    f.PacedMany->CoreFraction(), "%.3f", t.MaxFlasherCoreFraction, targets,
                    "flasher_core_fraction");
        PrintTarget(out, ("flasher peak RSS with " + many + " paced devices, MB").c_str(),
                    f.PacedMany->PeakRssMB, "%.1f", t.MaxFlasherPeakRssMB, targets, "flasher_peak_rss_mb");
        PrintTarget(out, "  flasher peak RSS with one paced device, MB", f.PacedAlone->PeakRssMB, "%.1f", {},
                    targets, "flasher_alone_peak_rss_mb");
        // Spreads the growth in peak RSS over the devices beyond the first. With 30 MB for 9
        // devices and 22 MB for one, 8 MB / 8 gives 1 MB each. If the second run had one device
        // too, the divisor would be 0 and Ratio gives 0.
        PrintTarget(out, "  flasher RSS per added device, MB",
                    Ratio(f.PacedMany->PeakRssMB - f.PacedAlone->PeakRssMB,
                          static_cast<double>(f.PacedMany->Devices - 1)),
                    "%.3f", {}, targets, "flasher_rss_mb_per_device");
        PrintTarget(out, "  flasher CPU with one paced device, of a core", f.PacedAlone->CoreFraction(),
                    "%.3f", {}, targets, "flasher_alone_core_fraction");
    }
    out << "\n";

    QJsonArray pairs;
    for (const TFlasherPair &pair : f.PtyPairs)
        pairs.append(
            QJsonObject{{"flasher", FlasherRunJson(pair.Flasher)}, {"bare", FiguresJson(pair.Bare)}});
    // The objects are copied in as values, so targets has to be complete before this line.
    QJsonObject flasher{{"pty_pairs", pairs}, {"targets", targets}};
    // An absent run leaves its key out instead of writing zeros, so a reader of the JSON must test
    // for the key.
    if (f.PacedAlone)
        flasher.insert("paced_alone", FlasherRunJson(*f.PacedAlone));
    if (f.PacedMany)
        flasher.insert("paced_at_once", FlasherRunJson(*f.PacedMany));
    if (f.MachineBefore && f.MachineAfter)
        flasher.insert("machine", QJsonObject{{"before", MachineJson(*f.MachineBefore)},
                                              {"after", MachineJson(*f.MachineAfter)}});
    json.insert("flasher", flasher);
}

// One client's run in a paced round: its time, its CPU, and the round's
// exchanges and wire time.
struct TPacedClient {
    // Which source field this comes from depends on the client; ClientOf makes the choice.
    double Seconds = 0;
    double CpuSeconds = 0;
    // Held as a double so that the divisions below need no casts.
    double Exchanges = 0;
    double WireSeconds = 0;

    // The part above 1 is what the client and its process add to the bytes' own time on the line:
    // 22 s with 20 s of wire time gives 1.1.
    double WireRatio() const { return Ratio(Seconds, WireSeconds); }
    // The same excess in absolute terms: 2 s over the wire time across 8000 exchanges is 250 us
    // for each.
    double UsAddedOverWire() const { return Ratio((Seconds - WireSeconds) * 1e6, Exchanges); }
    double CpuUsPerExchange() const { return Ratio(CpuSeconds * 1e6, Exchanges); }
};

// The enumerators count from 0 and serve as indexes into PacedClientNames, so the two lists must
// keep the same order and length.
enum class TPacedClientKind { Windows, Flasher, Bare };
// These names also become parts of JSON keys, such as paced_windows_us_over_wire, so renaming one
// changes the keys that readers look up.
constexpr const char *PacedClientNames[] = {"windows", "flasher", "bare"};

// Brings the three kinds of run into one shape so that the same figures can be taken from any of
// them. Exchanges and wire time are the bare run's for each kind, which holds as long as the three
// clients send the same update.
TPacedClient ClientOf(const TPacedRound &round, TPacedClientKind kind)
{
    TPacedClient client;
    client.Exchanges = static_cast<double>(round.Bare.Exchanges);
    client.WireSeconds = round.Bare.WireSeconds;
    switch (kind) {
    case TPacedClientKind::Windows:
        client.Seconds = round.Windows.WallSeconds;
        client.CpuSeconds = round.Windows.CpuSeconds;
        break;
    case TPacedClientKind::Flasher:
        // Time and CPU cover different spans here: the time is that of the device's update, the
        // CPU that of the whole process.
        client.Seconds = round.Flasher.SlowestDeviceSeconds();
        client.CpuSeconds = round.Flasher.CpuSeconds;
        break;
    case TPacedClientKind::Bare:
        client.Seconds = round.Bare.WallSeconds;
        client.CpuSeconds = round.Bare.CpuSeconds;
        break;
    }
    return client;
}

// Sets the order of the rows within a round and of the targets made per client. It is not the
// order in which the clients ran, which turns by one each round.
constexpr TPacedClientKind PacedClients[] = {TPacedClientKind::Windows, TPacedClientKind::Flasher,
                                             TPacedClientKind::Bare};

void PrintPacedRounds(std::ostream &out, const std::vector<TPacedRound> &rounds)
{
    out << "Paced line (korvana-sim --paced), " << rounds.size()
        << " alternated rounds: the windows (offscreen), korvana-flash and the bare client, each in a\n"
           "process of its own on a fresh simulator, the order turned by one each round. Time: first "
           "request\n"
           "to last answer (the flasher's \"seconds\"); wire: the bare client's bytes at 10 bits each; CPU: "
           "the\n"
           "client's own over the update (the flasher's whole process, from wait4).\n";
    char line[300];
    std::snprintf(line, sizeof line, "%-6s %-8s %9s %9s %9s %11s %8s %10s %9s\n", "round", "client", "time s",
                  "wire s", "time/wire", "us added/ex", "/ bare", "CPU us/ex", "CPU/bare");
    out << line;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        // Fetched once per round as the base of the two "bare" columns. The bare client's own row
        // is then compared with itself and shows 1.0000 and 1.00 when its figures are above 0.
        const TPacedClient bare = ClientOf(rounds[i], TPacedClientKind::Bare);
        for (const TPacedClientKind kind : PacedClients) {
            const TPacedClient c = ClientOf(rounds[i], kind);
            std::snprintf(line, sizeof line, "%-6zu %-8s %9.3f %9.3f %9.4f %11.1f %8.4f %10.1f %9.2f\n",
                          i + 1, PacedClientNames[static_cast<int>(kind)], c.Seconds, c.WireSeconds,
                          c.WireRatio(), c.UsAddedOverWire(), Ratio(c.Seconds, bare.Seconds),
                          c.CpuUsPerExchange(), Ratio(c.CpuSeconds, bare.CpuSeconds));
            out << line;
        }
    }
    out << "\n";
}

// The medians over the rounds, each client against the wire and against the
// bare client of its own round.
void PrintPacedTargets(std::ostream &out, const std::vector<TPacedRound> &rounds,
                       const std::optional<TWakeUpLatency> &wakeUp, const TBenchTargets &t,
                       QJsonObject &targets)
{
    // Takes one figure per round for one client and returns the middle one: rounds of 1.02, 1.05
    // and 1.03 give 1.03. The auto parameter lets each call pass its own lambda.
    const auto median = [&](TPacedClientKind kind, auto figure) {
        return Median(Each(rounds, [&](const TPacedRound &r) { return figure(ClientOf(r, kind)); }));
    };
    // Hands the figure both the client and the bare client of the same round, so the comparison is
    // made within a round before the median is taken. Dividing one median by another could set a
    // client's round against a different round of the bare client.
    const auto medianOverBare = [&](TPacedClientKind kind, auto figure) {
        return Median(Each(rounds, [&](const TPacedRound &r) {
            return figure(ClientOf(r, kind), ClientOf(r, TPacedClientKind::Bare));
        }));
    };
    const auto timeRatio = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio(c.Seconds, bare.Seconds);
    };
    const auto cpuRatio = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio(c.CpuSeconds, bare.CpuSeconds);
    };
    // The base is the bare client's time and not the wire's, so what the bare client itself adds
    // to the wire is already taken off.
    const auto usOverBare = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio((c.Seconds - bare.Seconds) * 1e6, bare.Exchanges);
    };
    using K = TPacedClientKind;
    PrintTarget(out, "paced windows / bare client", medianOverBare(K::Windows, timeRatio), "%.4f",
                t.MaxPacedRatio, targets, "paced_wall_ratio");
    PrintTarget(out, "paced flasher / bare client", medianOverBare(K::Flasher, timeRatio), "%.4f", {},
                targets, "paced_flasher_bare_ratio");
    PrintTarget(out, "paced us per exchange the windows add over bare",
                medianOverBare(K::Windows, usOverBare), "%.1f", {}, targets, "paced_us_added_per_exchange");
    PrintTarget(out, "paced us per exchange the flasher adds over bare",
                medianOverBare(K::Flasher, usOverBare), "%.1f", {}, targets,
                "paced_flasher_us_added_per_exchange");
    // The windows' paced time has two limits: MaxPacedRatio above sets it against the bare client,
    // MaxWireRatio here against the bytes on the line. A bare client that is slow itself lowers
    // the first figure but not this one.
    PrintTarget(out, "paced windows / wire time", median(K::Windows, [](auto c) { return c.WireRatio(); }),
                "%.4f", t.MaxWireRatio, targets, "paced_windows_wire_ratio");
    PrintTarget(out, "paced flasher / wire time", median(K::Flasher, [](auto c) { return c.WireRatio(); }),
                "%.4f", {}, targets, "paced_flasher_wire_ratio");
    PrintTarget(out, "paced bare / wire time", median(K::Bare, [](auto c) { return c.WireRatio(); }), "%.4f",
                {}, targets, "paced_bare_wire_ratio");
    for (const K kind : PacedClients) {
        const std::string name = PacedClientNames[static_cast<int>(kind)];
        // The label and the key are temporary strings that live until the call returns.
        // PrintTarget copies both, the label into its line and the key into a QString; if it kept
        // the pointers, they would dangle.
        PrintTarget(out, ("  us per exchange over the wire, " + name).c_str(),
                    median(kind, [](auto c) { return c.UsAddedOverWire(); }), "%.1f", {}, targets,
                    ("paced_" + name + "_us_over_wire").c_str());
    }
    for (const K kind : PacedClients) {
        const std::string name = PacedClientNames[static_cast<int>(kind)];
        PrintTarget(out, ("paced CPU us per exchange, " + name).c_str(),
                    median(kind, [](auto c) { return c.CpuUsPerExchange(); }), "%.1f", {}, targets,
                    ("paced_" + name + "_cpu_us_per_exchange").c_str());
    }
    // Dividing the total CPU times gives the ratio per exchange as well, because ClientOf gives
    // both clients the same exchange count and it cancels out.
    PrintTarget(out, "paced CPU per exchange, windows / bare client", medianOverBare(K::Windows, cpuRatio),
                "%.2f", t.MaxPacedCpuRatio, targets, "paced_cpu_ratio");
    PrintTarget(out, "paced CPU per exchange, flasher / bare client", medianOverBare(K::Flasher, cpuRatio),
                "%.2f", {}, targets, "paced_flasher_cpu_ratio");
    // The floor is set against the wire time of one exchange, which is taken from a round, so the
    // latency figures alone are not enough.
    if (wakeUp && !rounds.empty()) {
        // The wire time of one exchange, on average, against what the
        // machine's wake-ups add to it at the least.
        const TPacedClient first = ClientOf(rounds.front(), K::Bare);
        // 20 s of wire time over 8000 exchanges is 2500 us each. Without exchanges this is 0, and
        // the two ratios below then come out as 1.
        const double wireUs = Ratio(first.WireSeconds * 1e6, first.Exchanges);
        const TWakeUpLatency &w = *wakeUp;
        PrintTarget(out, "  wake-up: absolute timer late by, median us", w.TimerLateMedianUs, "%.1f", {},
                    targets, "wake_timer_late_us");
        PrintTarget(out, "  wake-up: pty write to poller running, median us", w.PtyWakeMedianUs, "%.1f", {},
                    targets, "wake_pty_us");
        PrintTarget(out, "  wake-up floor, us per exchange (3 wake-ups)", w.PacedExchangeFloorUs(), "%.1f",
                    {}, targets, "paced_wake_floor_us");
        // The 1 stands for the wire time itself. A floor of 100 us on 2500 us of wire time gives
        // 1.04, which is the figure to hold against the bare client's time / wire.
        PrintTarget(out, "  time / wire floor of those wake-ups (3 an exchange)",
                    1 + Ratio(w.PacedExchangeFloorUs(), wireUs), "%.4f", {}, targets,
                    "paced_bare_wire_floor");
        // The median pty wake-up is used as the cost of the extra hand-over between the two
        // threads. With 100 us for the first three and 25 us for the fourth, 125 / 2500 gives
        // 1.05.
        PrintTarget(out, "  the windows' floor (a 4th: the GUI thread after the receive thread)",
                    1 + Ratio(w.PacedExchangeFloorUs() + w.PtyWakeMedianUs, wireUs), "%.4f", {}, targets,
                    "paced_windows_wire_floor");
    }
}

// Keeps the three runs of a round as they were measured. The common form made by ClientOf goes
// into the tables and medians but not in here.
QJsonArray PacedRoundsJson(const std::vector<TPacedRound> &rounds)
{
    QJsonArray array;
    for (const TPacedRound &round : rounds)
        array.append(QJsonObject{{"windows", FiguresJson(round.Windows)},
                                 {"flasher", FlasherRunJson(round.Flasher)},
                                 {"bare", FiguresJson(round.Bare)}});
    return array;
}

}  // namespace

// The keys are a contract with FiguresFromJson, which has to read the same names.
// cpu_us_per_exchange is the exception: it is computed by a method and written for readers of the
// report, and the reading side leaves it out because there is no field to fill.
QJsonObject FiguresJson(const TExchangeFigures &f)
{
    return QJsonObject{
        {"exchanges", static_cast<qint64>(f.Exchanges)},
        {"wall_s", f.WallSeconds},
        {"exchanges_per_s", f.ExchangesPerSecond},
        {"median_ms", f.MedianMs},
        {"p99_ms", f.P99Ms},
        {"max_ms", f.MaxMs},
        {"cpu_s", f.CpuSeconds},
        {"cpu_us_per_exchange", f.CpuUsPerExchange()},
        {"cpu_median_us", f.CpuMedianUs},
        {"cpu_p99_us", f.CpuP99Us},
        {"wire_s", f.WireSeconds},
        {"peak_rss_mb", f.PeakRssMB},
    };
}

// A key that is missing or holds another type gives 0 and no error, so a key renamed in
// FiguresJson alone would show up as a figure of 0.
TExchangeFigures FiguresFromJson(const QJsonObject &json)
{
    TExchangeFigures f;
    f.Exchanges = static_cast<std::size_t>(json.value("exchanges").toInteger());
    f.WallSeconds = json.value("wall_s").toDouble();
    f.ExchangesPerSecond = json.value("exchanges_per_s").toDouble();
    f.MedianMs = json.value("median_ms").toDouble();
    f.P99Ms = json.value("p99_ms").toDouble();
    f.MaxMs = json.value("max_ms").toDouble();
    f.CpuSeconds = json.value("cpu_s").toDouble();
    f.CpuMedianUs = json.value("cpu_median_us").toDouble();
    f.CpuP99Us = json.value("cpu_p99_us").toDouble();
    f.WireSeconds = json.value("wire_s").toDouble();
    f.PeakRssMB = json.value("peak_rss_mb").toDouble();
    return f;
}

// The answer passes through QString as UTF-8, so it has to be valid UTF-8 to come back from
// WaitFromJson unchanged.
QJsonObject WaitJson(const TTimeoutWait &w)
{
    return QJsonObject{{"wall_s", w.WallSeconds},
                       {"cpu_s", w.CpuSeconds},
                       {"cpu_percent_of_core", w.CpuPercentOfCore},
                       {"answer", QString::fromStdString(w.Answer)}};
}

// Missing keys give 0 for the numbers and an empty answer, without an error.
TTimeoutWait WaitFromJson(const QJsonObject &json)
{
    TTimeoutWait w;
    w.WallSeconds = json.value("wall_s").toDouble();
    w.CpuSeconds = json.value("cpu_s").toDouble();
    w.CpuPercentOfCore = json.value("cpu_percent_of_core").toDouble();
    w.Answer = json.value("answer").toString().toStdString();
    return w;
}

// Writes one of two reports. Without a measured update it holds just the flasher and chatty line
// sections that are present; with one, the update's tables come first, then its figures with their
// limits, then the same two sections. Both end with the JSON.
void PrintBenchReport(const TBenchResults &r, std::ostream &out)
{
    QJsonObject json{{"benchmark", "korvana-update"}};
    // The JSON of this short form has no top-level targets and none of the update's keys, so a
    // reader must be ready for either shape.
    if (!r.UpdateMeasured) {
        if (r.Flasher)
            PrintFlasher(*r.Flasher, r.Targets, out, json);
        if (r.ChattyLine)
            PrintChattyLine(*r.ChattyLine, r.Targets, out, json);
        // Compact output has no line breaks, which keeps the JSON on one line that a program can
        // take from the end of the report. std::endl also flushes the stream.
        out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
        return;
    }
    const TBenchTargets &t = r.Targets;
    QJsonObject targets;

    out << "Firmware update, 7911 request/answer exchanges against korvana-sim on a pseudo-terminal.\n"
        << "CPU: the whole process, all threads. CPU us/ex: over the update, divided by its exchanges;\n"
        << "CPU med, p99: within one exchange, us.\n\n";
    out << "Unpaced pty, " << r.PtyPairs.size() << " alternated pairs, the windows offscreen:\n";
    PrintPairs(out, r.PtyPairs);
    if (!r.PacedRounds.empty())
        PrintPacedRounds(out, r.PacedRounds);
    if (!r.XvfbRuns.empty()) {
        out << "The windows on the unpaced pty in processes of their own, alternated, under Xvfb and "
               "offscreen:\n";
        PrintRunHeader(out);
        for (std::size_t i = 0; i < r.XvfbRuns.size(); ++i) {
            PrintRunRow(out, "Xvfb " + std::to_string(i + 1), r.XvfbRuns[i]);
            // There may be fewer offscreen runs than Xvfb runs, so the index is checked. The
            // medians further down use both lists in full, whatever rows are printed here.
            if (i < r.OffscreenRuns.size())
                PrintRunRow(out, "offscreen " + std::to_string(i + 1), r.OffscreenRuns[i]);
        }
        out << "\n";
    }
    out << "One request waiting out its timeout: quiet folder " << Format("%.3f", r.QuietWait.WallSeconds)
        << " s wall, " << Format("%.4f", r.QuietWait.CpuSeconds) << " s CPU; busy folder (" << r.BusyFiles
        << " files, " << r.RenamesPerSecond
        << " renamed a second, the program started there, File used once) "
        << Format("%.3f", r.BusyWait.WallSeconds) << " s wall, " << Format("%.4f", r.BusyWait.CpuSeconds)
        << " s CPU, answer \"" << r.BusyWait.Answer << "\"\n\n";

    // The windows' half of each pair is copied into a list of its own, because CpuOf and the
    // lambdas below take a run and not a pair.
    std::vector<TExchangeFigures> windows;
    for (const TRunPair &pair : r.PtyPairs)
        windows.push_back(pair.Windows);
    char heading[120];
    std::snprintf(heading, sizeof heading, "%-58s %10s   %s\n",
                  "figure (a median over the runs or pairs above)", "figure", "limit");
    out << heading;
    PrintTarget(out, "CPU us per exchange through the windows, offscreen pty", Median(Each(windows, CpuOf)),
                "%.1f", t.MaxCpuUsPerExchange, targets, "cpu_us_per_exchange");
    // A median over the runs of each run's own median. The figure above divides the CPU of the
    // whole update by its exchanges, so a few costly exchanges raise that one and hardly move this
    // one.
    PrintTarget(out, "  CPU us within one exchange, median",
                Median(Each(windows, [](const TExchangeFigures &f) { return f.CpuMedianUs; })), "%.1f", {},
                targets, "cpu_exchange_median_us");
    PrintTarget(out, "  CPU us within one exchange, p99",
                Median(Each(windows, [](const TExchangeFigures &f) { return f.CpuP99Us; })), "%.1f", {},
                targets, "cpu_exchange_p99_us");
    PrintTarget(out, "CPU us per exchange, bare client",
                Median(Each(r.PtyPairs, [](const TRunPair &p) { return CpuOf(p.Bare); })), "%.1f", {},
                targets, "bare_cpu_us_per_exchange");
    // The same two wall times are reported as a ratio and, next, as microseconds per exchange. The
    // ratio has the limit.
    PrintTarget(out, "pty wall ratio windows / bare", Median(Each(r.PtyPairs, WallRatioOf)), "%.3f",
                t.MaxWallRatio, targets, "pty_wall_ratio");
    PrintTarget(out, "pty us added per exchange over bare", Median(Each(r.PtyPairs, UsAddedOf)), "%.1f", {},
                targets, "pty_us_added_per_exchange");
    // The paced figures go into the same targets object as the rest; their keys begin with paced_
    // or wake_, which keeps them apart from the others.
    if (!r.PacedRounds.empty())
        PrintPacedTargets(out, r.PacedRounds, r.WakeUp, t, targets);
    if (!r.XvfbRuns.empty() && !r.OffscreenRuns.empty()) {
        // The two lists may differ in length, so each is reduced to its median first and the
        // medians are compared: 132 us under Xvfb and 120 us offscreen give 1.1.
        const double xvfb = Median(Each(r.XvfbRuns, CpuOf));
        const double offscreen = Median(Each(r.OffscreenRuns, CpuOf));
        const auto wallOf = [](const TExchangeFigures &f) { return f.WallSeconds; };
        PrintTarget(out, "CPU us per exchange under Xvfb", xvfb, "%.1f", {}, targets,
                    "xvfb_cpu_us_per_exchange");
        PrintTarget(out, "CPU us per exchange offscreen, in the same kind of process", offscreen, "%.1f", {},
                    targets, "offscreen_child_cpu_us_per_exchange");
        PrintTarget(out, "CPU per exchange, Xvfb / offscreen", Ratio(xvfb, offscreen), "%.3f",
                    t.MaxXvfbCpuRatio, targets, "xvfb_cpu_ratio");
        // The difference of the median wall times is divided by the exchanges of the first Xvfb
        // run, so the runs have to be of the same update. front() needs a list that is not empty,
        // which the test around this block ensures.
        PrintTarget(out, "wall us per exchange that Xvfb adds over offscreen",
                    Ratio((Median(Each(r.XvfbRuns, wallOf)) - Median(Each(r.OffscreenRuns, wallOf))) * 1e6,
                          static_cast<double>(r.XvfbRuns.front().Exchanges)),
                    "%.1f", {}, targets, "xvfb_us_added_per_exchange");
    }
    // Each wait was measured once, so there is no median here. The limit applies to the busy
    // folder; the quiet one is printed for comparison.
    PrintTarget(out, "idle CPU while a request waits, busy folder, % of a core", r.BusyWait.CpuPercentOfCore,
                "%.3f", t.MaxWaitCpuPercent, targets, "busy_wait_cpu_percent");
    PrintTarget(out, "idle CPU while a request waits, quiet folder, % of a core",
                r.QuietWait.CpuPercentOfCore, "%.3f", {}, targets, "quiet_wait_cpu_percent");
    // A process of its own that ran one update is what the operator runs; the
    // bench's own figure also holds every run before it.
    std::vector<TExchangeFigures> children = r.XvfbRuns;
    children.insert(children.end(), r.OffscreenRuns.begin(), r.OffscreenRuns.end());
    if (!children.empty()) {
        // The highest peak is taken instead of a median, so a single run above the limit is enough
        // to miss the target: 180, 182 and 240 MB give 240.
        double peak = 0;
        for (const TExchangeFigures &child : children)
            peak = std::max(peak, child.PeakRssMB);
        PrintTarget(out, "peak RSS of a program that ran one update, MB (10^6 B)", peak, "%.1f",
                    t.MaxPeakRssMB, targets, "peak_rss_mb");
        PrintTarget(out, "peak RSS of the bench after all its runs, MB", r.PeakRssMB, "%.1f", {}, targets,
                    "bench_peak_rss_mb");
    } else {
        // Uses the same key as the other branch for a different process: there it is the highest
        // peak among the child processes, here the bench's own. The top-level peak_rss_mb further
        // down is the bench's in both cases.
        PrintTarget(out, "peak RSS of the bench after all its runs, MB (10^6 B)", r.PeakRssMB, "%.1f",
                    t.MaxPeakRssMB, targets, "peak_rss_mb");
    }
    out << "\n";

    // The runs are stored beside the medians so that the figures can be worked out again from the
    // JSON. A list without runs becomes an empty array, so these keys are present whenever an
    // update was measured.
    json.insert("pty_pairs", PairsJson(r.PtyPairs));
    json.insert("paced_rounds", PacedRoundsJson(r.PacedRounds));
    json.insert("xvfb_runs", RunsJson(r.XvfbRuns));
    json.insert("offscreen_runs", RunsJson(r.OffscreenRuns));
    json.insert("quiet_wait", WaitJson(r.QuietWait));
    json.insert("busy_wait", WaitJson(r.BusyWait));
    json.insert("busy_files", r.BusyFiles);
    json.insert("peak_rss_mb", r.PeakRssMB);
    // The object is stored as a value, so a PrintTarget call placed after this line would reach
    // the text but not the JSON.
    json.insert("targets", targets);
    // These sections come after the update's own figures and bring targets objects of their own,
    // so they do not depend on the insert above. They do have to run before the JSON is written,
    // because each adds its key to it.
    if (r.Flasher)
        PrintFlasher(*r.Flasher, r.Targets, out, json);
    if (r.ChattyLine)
        PrintChattyLine(*r.ChattyLine, r.Targets, out, json);
    out << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}
