/*
 * Times one flasher update under three line settings, round after round, and prints the mean and
 * range of each setting. MeasureAdapterRounds keeps the raw runs, with the machine's load read
 * before the first and after the last. PrintAdapterRounds reduces them to figures and sets the two
 * adapter settings against the plain wire.
 */
#include "bench/AdapterRuns.h"

#include <QStringList>

#include <algorithm>
#include <iomanip>

namespace {

struct TFigure {
    double Mean = 0, Least = 0, Most = 0;
};

// pick chooses which of a round's three runs to look at. With no rounds the figures stay 0, which
// also avoids a division by zero.
template <typename Pick>
TFigure FigureOf(const std::vector<TAdapterRound> &rounds, Pick pick)
{
    TFigure figure;
    if (rounds.empty())
        return figure;
    // Starting from the first round matters for Least: started at 0, it would never rise to a real
    // time.
    figure.Least = figure.Most = pick(rounds.front()).WallSeconds;
    for (const TAdapterRound &round : rounds) {
        const double seconds = pick(round).WallSeconds;
        figure.Mean += seconds;
        figure.Least = std::min(figure.Least, seconds);
        figure.Most = std::max(figure.Most, seconds);
    }
    figure.Mean /= static_cast<double>(rounds.size());
    return figure;
}

void PrintLoad(const char *when, const TMachineLoad &load, std::ostream &out)
{
    out << "  load average " << when << ": " << load.Load[0] << ' ' << load.Load[1] << ' ' << load.Load[2]
        << '\n';
}

}  // namespace

TAdapterResults MeasureAdapterRounds(const QString &packagePath, int rounds)
{
    const QStringList paced{QStringLiteral("--paced")};
    const QStringList timer16{QStringLiteral("--paced"), QStringLiteral("--adapter-latency"),
                              QStringLiteral("16")};
    const QStringList timer1{QStringLiteral("--paced"), QStringLiteral("--adapter-latency"),
                             QStringLiteral("1")};
    TAdapterResults results;
    results.Before = ReadMachineLoad();
    for (int i = 0; i < rounds; ++i) {
        TAdapterRound round;
        // The order turns each round, so a slow phase of the machine falls on each kind alike.
        for (int step = 0; step < 3; ++step) {
            // Round 0 runs wire, 16 ms, 1 ms; round 1 runs 16 ms, 1 ms, wire; round 2 runs 1 ms,
            // wire, 16 ms; round 3 is like round 0. The places even out fully when the number of
            // rounds is a multiple of three.
            switch ((i + step) % 3) {
            case 0: round.Wire = MeasureFlasher(packagePath, 1, paced); break;
            case 1: round.Timer16 = MeasureFlasher(packagePath, 1, timer16); break;
            default: round.Timer1 = MeasureFlasher(packagePath, 1, timer1); break;
            }
        }
        results.Rounds.push_back(round);
    }
    results.After = ReadMachineLoad();
    return results;
}

void PrintAdapterRounds(const TAdapterResults &results, std::ostream &out)
{
    if (results.Rounds.empty())
        return;
    const TFigure wire = FigureOf(results.Rounds, [](const TAdapterRound &r) { return r.Wire; });
    const TFigure timer16 = FigureOf(results.Rounds, [](const TAdapterRound &r) { return r.Timer16; });
    const TFigure timer1 = FigureOf(results.Rounds, [](const TAdapterRound &r) { return r.Timer1; });
    out << std::fixed << std::setprecision(1);
    out << "\nUSB adapter's latency timer (korvana-flash, one update on korvana-sim --paced, "
        << results.Rounds.size() << " round(s) of three, the order rotated each round):\n";
    const auto line = [&](const char *name, const TFigure &figure, bool ratio) {
        out << "  " << std::left << std::setw(22) << name << std::right << std::setw(7) << figure.Mean
            << " s  (" << figure.Least << " .. " << figure.Most << ")";
        // Means of 12 s against 10 s on the wire print as 1.20x. The precision goes back to 1 so
        // that the next line's seconds keep one decimal.
        if (ratio && wire.Mean > 0)
            out << std::setprecision(2) << "  " << figure.Mean / wire.Mean << "x the wire"
                << std::setprecision(1);
        out << '\n';
    };
    line("wire (no adapter)", wire, false);
    line("adapter timer 16 ms", timer16, true);
    line("adapter timer 1 ms", timer1, true);
    // The precision of 2 is for the load averages that follow, not for the core count, which ends
    // this line.
    out << "  cores: " << results.Before.Cores << std::setprecision(2) << '\n';
    PrintLoad("before", results.Before, out);
    PrintLoad("after", results.After, out);
}
