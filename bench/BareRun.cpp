#include "bench/BareRun.h"

#include "bench/ProcessUsage.h"
#include "bench/RawLine.h"
#include "dialogue/FirmwareUpdate.h"
#include "sim/harness/SimulatorProcess.h"

#include <stdexcept>

TExchangeFigures MeasureBareClient(const TPackageContents &contents, const QStringList &simulatorArguments)
{
    TSimulatorProcess simulator;
    if (!simulator.Start(simulatorArguments))
        throw std::runtime_error("simulator for the bare client: " + simulator.ErrorText().toStdString());
    TRawLine raw(simulator.SlavePath().toStdString());
    if (!raw.IsOpen())
        throw std::runtime_error("the bare client cannot open " + simulator.SlavePath().toStdString());

    TTimedLine timed(raw);
    const TProcessUsage before = ReadProcessUsage();
    const TUpdateOutcome outcome = RunFirmwareUpdate(
        timed, std::span<const std::uint8_t>(contents.Image.data(), FirmwareBytesToSend), contents.Params);
    const TProcessUsage after = ReadProcessUsage();
    if (outcome.Result != TUpdateResult::Completed)
        throw std::runtime_error("the update over the bare client did not complete");

    const auto report = simulator.Stop();
    if (!report || report->Blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->BlocksInOrder)
        throw std::runtime_error("the simulator did not receive the whole image from the bare client");

    TExchangeFigures figures = FiguresOf(timed);
    figures.CpuSeconds = after.CpuSeconds - before.CpuSeconds;
    figures.WireSeconds = raw.WireSeconds();
    return figures;
}
