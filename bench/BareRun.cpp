/*
 * Runs the bare client once as a child process against a simulator started for it, and returns its
 * figures only when both sides bear them out: the client must exit with 0 and print a JSON object,
 * and the simulator must report the whole image in order. The simulator starts first because its
 * slave path is the client's argument.
 */
#include "bench/BareRun.h"

#include "bench/ChildRun.h"
#include "bench/DeviceExchangeTimes.h"
#include "bench/FiguresJson.h"
#include "dialogue/FirmwareUpdate.h"
#include "sim/harness/SimulatorProcess.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/wait.h>

QString BareClientExecutablePath()
{
    return QStringLiteral(KORVANA_BARE_CLIENT_PATH);
}

TExchangeFigures MeasureBareClient(const QStringList &simulatorArguments)
{
    TSimulatorProcess simulator;
    if (!simulator.Start(simulatorArguments))
        throw std::runtime_error("simulator for the bare client: " + simulator.ErrorText().toStdString());
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary directory");
    // The client's stderr goes to a file so that its end can be quoted in the exception; scratch
    // keeps the folder until this function returns.
    const std::string errorPath = scratch.filePath(QStringLiteral("stderr")).toStdString();
    const TChildExit exit = RunChildProgram(
        {BareClientExecutablePath().toStdString(), simulator.SlavePath().toStdString()}, errorPath);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a client
    // killed by a signal fails here too.
    if (!WIFEXITED(exit.Status) || WEXITSTATUS(exit.Status) != 0)
        throw std::runtime_error("korvana-bare-client failed (status " + std::to_string(exit.Status)
                                 + "): " + FileTail(errorPath));
    const QJsonDocument json = QJsonDocument::fromJson(exit.Out.trimmed());
    if (!json.isObject())
        throw std::runtime_error("korvana-bare-client printed no figures: "
                                 + exit.Out.left(2000).toStdString());

    const auto report = simulator.Stop();
    // A block carries 16 bytes, so the expected count is the bytes to send divided by 16. A
    // missing report fails as well, before it is dereferenced.
    if (!report || report->Blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->BlocksInOrder)
        throw std::runtime_error("the simulator did not receive the whole image from the bare client");
    TExchangeFigures figures = FiguresFromJson(json.object());
    // These times come from the simulator's report, not from the client's JSON.
    figures.DeviceExchangeMs = ExchangeTimesMs(*report);
    return figures;
}
