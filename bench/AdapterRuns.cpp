/*
 * Runs one flasher job over all the simulated devices for the asked number of rounds, and splits
 * each run's times by device into the wire time and one time per timer.
 */
#include "bench/AdapterRuns.h"

#include <QStringList>

TAdapterResults MeasureAdapterRounds(const QString &packagePath, int rounds)
{
    // Position 0 is the device with no adapter and timer k follows at k + 1; the times are read
    // back by these positions.
    std::vector<QStringList> devices{{QStringLiteral("--paced")}};
    for (const int timer : AdapterTimersMs)
        devices.push_back(
            {QStringLiteral("--paced"), QStringLiteral("--adapter-latency"), QString::number(timer)});
    TAdapterResults results;
    results.Before = ReadMachineLoad();
    for (int i = 0; i < rounds; ++i) {
        TAdapterRound round;
        round.Run = MeasureFlasherOn(packagePath, devices);
        round.WireSeconds = round.Run.DeviceSeconds.at(0);
        for (std::size_t k = 0; k < AdapterTimersMs.size(); ++k)
            round.TimerSeconds[k] = round.Run.DeviceSeconds.at(k + 1);
        // Overwritten each round, so the last round's count stays; with no rounds it remains 0.
        results.Exchanges = round.Run.Exchanges;
        results.Rounds.push_back(round);
    }
    results.After = ReadMachineLoad();
    return results;
}
