/*
 * Runs the flasher's executable against fresh simulators and collects its figures.
 * MeasureFlasherOn starts one simulator for each list of arguments, hands all their ports to a
 * single flasher process and waits for it to end. It then matches the printed results to the
 * simulators and stops them to check what they received. A failure at any of these steps throws,
 * so a returned run is one in which every device got its image.
 */
#include "bench/FlasherRuns.h"

#include "bench/ChildRun.h"
#include "bench/DescriptorLimit.h"
#include "bench/DeviceExchangeTimes.h"
#include "dialogue/FirmwareUpdate.h"
#include "sim/harness/SimulatorProcess.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// max_element gives end() for an empty list, which must not be dereferenced, so a run without
// devices yields 0.
double TFlasherRun::SlowestDeviceSeconds() const
{
    return DeviceSeconds.empty() ? 0 : *std::max_element(DeviceSeconds.begin(), DeviceSeconds.end());
}

// Exchanges counts those of one device, hence the product with Devices. With no devices or no
// exchanges the answer is 0, not a division by zero.
double TFlasherRun::CpuUsPerDeviceExchange() const
{
    const double exchanges = static_cast<double>(Exchanges) * Devices;
    return exchanges > 0 ? CpuSeconds * 1e6 / exchanges : 0;
}

TMachineLoad ReadMachineLoad()
{
    TMachineLoad machine;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has; the count of online cores is used only when the mask cannot be read.
    machine.Cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0
                        ? CPU_COUNT(&cpus)
                        : static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    // getloadavg may return fewer than three averages. All three are then set to -1, which no real
    // load can be.
    if (::getloadavg(machine.Load, 3) != 3)
        machine.Load[0] = machine.Load[1] = machine.Load[2] = -1;
    return machine;
}

QString FlasherExecutablePath()
{
    return QStringLiteral(KORVANA_FLASH_PATH);
}

TFlasherRun MeasureFlasherOn(const QString &packagePath, const std::vector<QStringList> &deviceArguments)
{
    // Must come before the first simulator starts, as each takes descriptors in this process, and
    // before the flasher is spawned, as it inherits the limit.
    RaiseDescriptorLimit(DescriptorsForDevices(deviceArguments.size()));
    std::vector<std::unique_ptr<TSimulatorProcess>> simulators;
    std::vector<std::string> arguments{FlasherExecutablePath().toStdString(), packagePath.toStdString()};
    for (const QStringList &simulatorArguments : deviceArguments) {
        auto simulator = std::make_unique<TSimulatorProcess>();
        if (!simulator->Start(simulatorArguments))
            throw std::runtime_error("simulator for the flasher: " + simulator->ErrorText().toStdString());
        arguments.push_back("--port");
        arguments.push_back(simulator->SlavePath().toStdString());
        simulators.push_back(std::move(simulator));
    }
    arguments.push_back("--json");
    arguments.push_back("--quiet");

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary directory");
    const QString errorPath = scratch.filePath(QStringLiteral("stderr"));
    const TChildExit exit = RunChildProgram(arguments, errorPath.toStdString());
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first. The
    // message shows the raw wait status, where exit code 1 reads as 256.
    if (!WIFEXITED(exit.Status) || WEXITSTATUS(exit.Status) != 0)
        throw std::runtime_error("korvana-flash failed (status " + std::to_string(exit.Status)
                                 + "): " + FileTail(errorPath.toStdString()));

    const int devices = static_cast<int>(deviceArguments.size());
    TFlasherRun run;
    run.Devices = devices;
    run.WallSeconds = exit.WallSeconds;
    run.CpuSeconds = exit.CpuSeconds;
    run.PeakRssMB = exit.PeakRssMB;
    // Each device's line names its port; the results come as the devices finish.
    QMap<QString, double> secondsOfPort;
    // A line that is not a JSON object parses to an empty one and is passed over, as is the empty
    // piece after the last newline.
    for (const QByteArray &line : exit.Out.split('\n')) {
        const QJsonObject device = QJsonDocument::fromJson(line).object();
        if (device.contains(QStringLiteral("seconds")))
            secondsOfPort.insert(device.value(QStringLiteral("port")).toString(),
                                 device.value(QStringLiteral("seconds")).toDouble());
    }
    // Walking the simulators, not the map, keeps DeviceSeconds in the order of deviceArguments and
    // finds a device that has no result.
    for (const auto &simulator : simulators) {
        const auto seconds = secondsOfPort.constFind(simulator->SlavePath());
        if (seconds == secondsOfPort.constEnd())
            throw std::runtime_error("korvana-flash printed no result for "
                                     + simulator->SlavePath().toStdString() + ": "
                                     + exit.Out.left(2000).toStdString());
        run.DeviceSeconds.push_back(*seconds);
    }

    for (auto &simulator : simulators) {
        const auto report = simulator->Stop();
        // The flasher's exit code is not enough: each simulator must itself have counted every
        // 16-byte block of the image, in order.
        if (!report || report->Blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->BlocksInOrder)
            throw std::runtime_error("a simulator did not receive the whole image from korvana-flash");
        // One device's report supplies the exchange count and times for the run: the first that
        // yields any gaps. The others are still checked above.
        if (run.DeviceExchangeMs.empty()) {
            run.Exchanges = static_cast<std::size_t>(report->Commands.size());
            run.DeviceExchangeMs = ExchangeTimesMs(*report);
        }
    }
    return run;
}

TFlasherRun MeasureFlasher(const QString &packagePath, int devices, const QStringList &simulatorArguments)
{
    return MeasureFlasherOn(packagePath,
                            std::vector<QStringList>(static_cast<std::size_t>(devices), simulatorArguments));
}
