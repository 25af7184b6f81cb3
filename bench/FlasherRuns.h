#pragma once
// The command-line flasher as the operator runs it: the real korvana-flash
// executable, one update on one or more simulators at once, its wall time
// and its own CPU (the simulators are not counted).

#include <QString>
#include <QStringList>

#include <vector>

struct TFlasherRun {
    int Devices = 0;
    double WallSeconds = 0;             // spawn to exit of korvana-flash
    double CpuSeconds = 0;              // the child's user + system, from wait4
    std::vector<double> DeviceSeconds;  // each device's "seconds" from --json
    double SlowestDeviceSeconds() const;
    double CoreFraction() const { return WallSeconds > 0 ? CpuSeconds / WallSeconds : 0; }
};

// The korvana-flash this build made.
QString FlasherExecutablePath();

// korvana-flash PACKAGE --port PTY ... --json --quiet against devices fresh
// simulators started with simulatorArguments. std::runtime_error when a
// simulator or the flasher cannot be started, a device is not updated or a
// simulator did not receive the whole image.
TFlasherRun MeasureFlasher(const QString &packagePath, int devices,
                           const QStringList &simulatorArguments = {});
