/*
 * Reduces alternated paced rounds to a printed table, rows of spreads over the rounds and a JSON
 * object. ClientOf first puts the three kinds of run into one common shape, so that the same small
 * figure functions serve the windows, the flasher and the bare client alike. ReportPacedRounds
 * prints the rounds one by one, then takes each figure within its round and spreads the results.
 * The rows share one figures object, which goes into the JSON beside the raw rounds at the end.
 */
#include "bench/PacedRoundsReport.h"

#include "bench/FiguresJson.h"
#include "bench/FlasherReport.h"
#include "bench/ReportTable.h"

#include <QJsonArray>

#include <cstdio>
#include <string>

namespace {

// One client's run in a paced round: its time, its CPU, and the round's
// exchanges and wire time.
struct TPacedClient {
    double Seconds = 0;
    double CpuSeconds = 0;
    double Exchanges = 0;
    double WireSeconds = 0;

    double WireRatio() const { return Ratio(Seconds, WireSeconds); }
    // With 2.5 s measured, 2.0 s of wire and 1000 exchanges this is 0.5 * 1e6 / 1000 = 500 us. A
    // time below the wire's gives a negative figure.
    double UsAddedOverWire() const { return Ratio((Seconds - WireSeconds) * 1e6, Exchanges); }
    double CpuUsPerExchange() const { return Ratio(CpuSeconds * 1e6, Exchanges); }
};

enum class TPacedClientKind { Windows, Flasher, Bare };
// Indexed by the numeric value of TPacedClientKind, so the names must stay in the order of the
// enumerators. They also become the start of JSON keys below, so a renamed client changes the
// keys.
constexpr const char *PacedClientNames[] = {"windows", "flasher", "bare"};
// Sets the order of the rows within a round and of the closing rows for each client.
constexpr TPacedClientKind PacedClients[] = {TPacedClientKind::Windows, TPacedClientKind::Flasher,
                                             TPacedClientKind::Bare};

// The exchange count and the wire time come from the bare run whichever client is asked for, so
// the per-exchange and per-wire figures of one round share their denominators and can be compared
// directly.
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
        // The slowest device's own seconds, not WallSeconds, which would add the start and exit of
        // the process. The CPU below still covers the whole process.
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

void PrintRounds(std::ostream &out, const std::vector<TPacedRound> &rounds)
{
    out << "Paced line (korvana-sim --paced), " << rounds.size()
        << " alternated rounds: the windows (offscreen), korvana-flash and the bare client, each in a\n"
           "process of its own on a fresh simulator, the order turned by one each round. Time: first "
           "request\n"
           "to last answer (the flasher's \"seconds\"); wire: the bare client's bytes at 10 bits each; CPU: "
           "the\n"
           "client's own over the update (the flasher's whole process, from wait4).\n";
    char line[300];
    // The widths here must match those of the row format below, or the columns no longer stand
    // under their headings.
    std::snprintf(line, sizeof line, "%-6s %-8s %9s %9s %9s %11s %8s %10s %9s\n", "round", "client", "time s",
                  "wire s", "time/wire", "us over/ex", "/ bare", "CPU us/ex", "CPU/bare");
    out << line;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        // Worked out once a round as the base of the two ratio columns; the bare client's own row
        // is compared with itself.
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

QJsonArray RoundsJson(const std::vector<TPacedRound> &rounds)
{
    QJsonArray array;
    for (const TPacedRound &round : rounds)
        array.append(QJsonObject{{"windows", FiguresJson(round.Windows)},
                                 {"flasher", FlasherRunJson(round.Flasher)},
                                 {"bare", FiguresJson(round.Bare)}});
    return array;
}

}  // namespace

void ReportPacedRounds(const std::vector<TPacedRound> &rounds, const TBenchTargets &t, std::ostream &out,
                       QJsonObject &json)
{
    // Without rounds nothing is printed and the JSON gets no "paced_rounds" key, so a reader of it
    // must allow for its absence.
    if (rounds.empty())
        return;
    PrintRounds(out, rounds);
    using K = TPacedClientKind;
    // The figure is computed for each round and the spread taken over those values, so a long
    // round weighs no more than a short one. The figure must accept one TPacedClient.
    const auto spread = [&](K kind, auto figure) {
        return SpreadOf(Each(rounds, [&](const TPacedRound &r) { return figure(ClientOf(r, kind)); }));
    };
    // Against the bare client of the same round.
    const auto overBare = [&](K kind, auto figure) {
        // Dividing within the round cancels what slows both clients alike: 10.2 s over 10.0 s and
        // 20.4 s over 20.0 s both give 1.02, though the times themselves doubled. The figure takes
        // the client first and the bare client second.
        return SpreadOf(Each(
            rounds, [&](const TPacedRound &r) { return figure(ClientOf(r, kind), ClientOf(r, K::Bare)); }));
    };
    const auto timeRatio = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio(c.Seconds, bare.Seconds);
    };
    const auto cpuRatio = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio(c.CpuSeconds, bare.CpuSeconds);
    };
    // Unlike UsAddedOverWire this subtracts the bare client's time, so what the line and the
    // simulator cost both clients drops out and the client's own addition remains.
    const auto usOverBare = [](const TPacedClient &c, const TPacedClient &bare) {
        return Ratio((c.Seconds - bare.Seconds) * 1e6, bare.Exchanges);
    };
    const auto wireRatio = [](const TPacedClient &c) { return c.WireRatio(); };
    const auto usOverWire = [](const TPacedClient &c) { return c.UsAddedOverWire(); };
    const auto cpuUs = [](const TPacedClient &c) { return c.CpuUsPerExchange(); };

    QJsonObject figures;
    PrintRowsHeading(out, "rounds");
    out << "The floor: the bare client's own paced run against the wire\n";
    // The empty braces stand where the rows with a limit pass a target from TBenchTargets.
    PrintRow(out, "  paced bare client / wire time", spread(K::Bare, wireRatio), "%.4f", {}, figures,
             "floor_bare_wire_ratio");
    PrintRow(out, "  us per exchange the bare client takes over the wire", spread(K::Bare, usOverWire),
             "%.1f", {}, figures, "floor_us_over_wire_per_exchange");
    PrintRow(out, "  wire time, s",
             SpreadOf(Each(rounds, [](const TPacedRound &r) { return r.Bare.WireSeconds; })), "%.3f", {},
             figures, "wire_s");
    out << "The windows against the bare client of the same round\n";
    PrintRow(out, "  paced windows / bare client, time", overBare(K::Windows, timeRatio), "%.4f",
             t.MaxPacedRatio, figures, "windows_bare_ratio");
    PrintRow(out, "  paced windows / bare client, CPU", overBare(K::Windows, cpuRatio), "%.2f",
             t.MaxPacedCpuRatio, figures, "windows_bare_cpu_ratio");
    PrintRow(out, "  us per exchange the windows add over bare", overBare(K::Windows, usOverBare), "%.1f", {},
             figures, "windows_us_added_per_exchange");
    out << "korvana-flash, one device, against the bare client of the same round\n";
    PrintRow(out, "  paced flasher / bare client, time", overBare(K::Flasher, timeRatio), "%.4f",
             t.MaxFlasherRatio, figures, "flasher_bare_ratio");
    PrintRow(out, "  paced flasher / bare client, CPU", overBare(K::Flasher, cpuRatio), "%.2f",
             t.MaxFlasherCpuRatio, figures, "flasher_bare_cpu_ratio");
    PrintRow(out, "  us per exchange the flasher adds over bare", overBare(K::Flasher, usOverBare), "%.1f",
             {}, figures, "flasher_us_added_per_exchange");
    out << "Each client on its own\n";
    for (const K kind : PacedClients) {
        // The keys are built from the name, such as "windows_wire_ratio" or
        // "flasher_cpu_us_per_exchange". For the bare client the wire ratio is the same spread as
        // "floor_bare_wire_ratio" above.
        const std::string name = PacedClientNames[static_cast<int>(kind)];
        PrintRow(out, "  " + name + " / wire time", spread(kind, wireRatio), "%.4f", {}, figures,
                 name + "_wire_ratio");
        PrintRow(out, "  " + name + ", CPU us per exchange", spread(kind, cpuUs), "%.1f", {}, figures,
                 name + "_cpu_us_per_exchange");
    }
    out << "\n";
    // Must follow the last PrintRow: the JSON takes the figures object by value, so a row added
    // after this line would be missing from it.
    json.insert("paced_rounds", QJsonObject{{"rounds", RoundsJson(rounds)}, {"figures", figures}});
}
