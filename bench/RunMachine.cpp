/*
 * Collects the facts that place a benchmark run: the UTC start time, the processor's name as Linux
 * reports it and the machine's load, with a one-line text form of that load.
 */
#include "bench/RunMachine.h"

#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

std::string ProcessorModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind from position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("model name", 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "unknown processor";
}

}  // namespace

TRunMachine ReadRunMachine()
{
    TRunMachine machine;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[40];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &utc);
    machine.StartedUtc = date;
    machine.Processor = ProcessorModel();
    machine.AtStart = ReadMachineLoad();
    // Until the caller reads the load again after the run, the end load equals the start load.
    machine.AtEnd = machine.AtStart;
    return machine;
}

std::string MachineLoadText(const TMachineLoad &machine)
{
    char text[120];
    std::snprintf(text, sizeof text, "%d cores, load average %.2f %.2f %.2f", machine.Cores, machine.Load[0],
                  machine.Load[1], machine.Load[2]);
    return text;
}
