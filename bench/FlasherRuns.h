#pragma once
// The command-line flasher as the operator runs it: the real korvana-flash
// executable, one update on one or more simulators at once, its wall time
// and its own CPU (the simulators are not counted).

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

struct TFlasherRun {
    int Devices = 0;
    double WallSeconds = 0;                // spawn to exit of korvana-flash
    double CpuSeconds = 0;                 // the child's user + system, from wait4
    double PeakRssMB = 0;                  // the child's high-water mark (VmHWM), in 10^6 bytes
    std::vector<double> DeviceSeconds;     // each device's "seconds" from --json, in the order of the ports
    std::size_t Exchanges = 0;             // of one device, as its simulator counted them
    std::vector<double> DeviceExchangeMs;  // the first device's, as its simulator received them
    double SlowestDeviceSeconds() const;
    double CoreFraction() const { return WallSeconds > 0 ? CpuSeconds / WallSeconds : 0; }
    // The flasher's CPU over the run, divided by every device's exchanges.
    double CpuUsPerDeviceExchange() const;
};

// The machine the devices share: the cores this process may run on and the
// load averages, read before and after the many-device run, because other
// work on a loaded machine moves the figures.
struct TMachineLoad {
    int Cores = 0;
    double Load[3] = {0, 0, 0};  // 1, 5 and 15 minutes
};
TMachineLoad ReadMachineLoad();

// The korvana-flash this build made.
QString FlasherExecutablePath();

// korvana-flash PACKAGE --port PTY ... --json --quiet against fresh
// simulators, one for each entry of deviceArguments, started with its
// arguments; the descriptor limit is raised as far as they need.
// std::runtime_error when a simulator or the flasher cannot be started, a
// device is not updated or a simulator did not receive the whole image.
TFlasherRun MeasureFlasherOn(const QString &packagePath, const std::vector<QStringList> &deviceArguments);

// The same on devices simulators that all run with simulatorArguments.
TFlasherRun MeasureFlasher(const QString &packagePath, int devices,
                           const QStringList &simulatorArguments = {});
