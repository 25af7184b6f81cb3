// korvana-bench: measures the firmware update through the program's windows
// against the simulator, the same update over the bare client, the
// program's CPU while a request waits out its timeout, and the program on a
// chatty line. It reports; it fails only when it cannot set a measurement up.
//
//   korvana-bench [--chatty-seconds S] [--chatty-only]
//
// The chatty line runs for S seconds (120 unless given; 0 leaves it out);
// --chatty-only leaves out the update measurements.

#include "app/ProgramOptions.h"
#include "app/Startup.h"
#include "app/UMain.h"
#include "app/UOther.h"
#include "bench/BareRun.h"
#include "bench/BenchReport.h"
#include "bench/ChattyLine.h"
#include "bench/ProcessUsage.h"
#include "bench/WindowRuns.h"
#include "dialogue/FirmwareUpdate.h"
#include "protocol/AnswerText.h"
#include "serial/UIO.h"
#include "sim/harness/SimulatorProcess.h"
#include "tools/UDUMP.h"
#include "tools/sample/SamplePackage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

const ProgramOption BenchOptions[] = {{"--chatty-seconds", true}, {"--chatty-only"}};

const ProgramUsage BenchUsage{
    "korvana-bench", "[--chatty-seconds S] [--chatty-only] | --help | --version",
    R"(Measures a full firmware update through the program's windows (offscreen)
against korvana-sim, the same update from a bare client, and the program's
CPU while one request waits out its timeout. Prints a table and, as its last
line, the same figures as one JSON object. Exit status 2 when a measurement
cannot be set up.

  --chatty-seconds S  also floods the terminal window for S seconds (120
                      unless given; 0 leaves the chatty line out)
  --chatty-only       measures the chatty line alone
  --help              this text
  --version           the program's version
)",
    0, BenchOptions};

void StartSimulator(SimulatorProcess &simulator, const QStringList &arguments)
{
    if (!simulator.start(arguments))
        throw std::runtime_error("korvana-sim did not start: " + simulator.errorText().toStdString());
}

// COM1 is the simulator's slave; the port change reads the name anew.
void PointCom1At(const SimulatorProcess &simulator)
{
    setenv("KORVANA_COM1", QFile::encodeName(simulator.slavePath()).constData(), 1);
}

void RequirePortOpen(const char *when)
{
    if (!FormIO || !FormIO->Comm || !FormIO->Comm->Active())
        throw std::runtime_error(std::string("COM1 did not open ") + when);
}

struct TBenchOptions {
    double ChattySeconds = 120;
    bool ChattyOnly = false;
};

TBenchOptions ParseOptions(const QStringList &arguments)
{
    TBenchOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--chatty-only")) {
            options.ChattyOnly = true;
        } else if (argument == QStringLiteral("--chatty-seconds") && i + 1 < arguments.size()) {
            bool ok = false;
            options.ChattySeconds = arguments[++i].toDouble(&ok);
            if (!ok || options.ChattySeconds < 0)
                throw std::runtime_error("--chatty-seconds needs a number of seconds");
        } else {
            throw std::runtime_error("unknown argument " + argument.toStdString()
                                     + " (usage: korvana-bench [--chatty-seconds S] [--chatty-only])");
        }
    }
    return options;
}

TBenchResults RunBenchmark(const TBenchOptions &options)
{
    if (options.ChattyOnly) {
        TBenchResults results;
        results.UpdateMeasured = false;
        CreateProgramWindows();
        FormMain->show();
        if (options.ChattySeconds > 0)
            results.ChattyLine = MeasureChattyLine(options.ChattySeconds);
        return results;
    }

    QTemporaryDir files;
    if (!files.isValid())
        throw std::runtime_error("no temporary directory");
    const QString packagePath = QDir(files.path()).filePath(QStringLiteral("bench.kvn"));
    if (!WritePackageFile(QFile::encodeName(packagePath).toStdString(), SamplePackageContents()))
        throw std::runtime_error("the bench package could not be written");

    TBenchResults results;

    // (a) the program, its windows and its serial component.
    {
        SimulatorProcess simulator;
        StartSimulator(simulator, {});
        PointCom1At(simulator);
        CreateProgramWindows();
        FormMain->show();  // its first show opens COM1
        RequirePortOpen("at the first show");
        results.Windows = MeasureUpdateThroughWindows(packagePath);
        results.PeakRssMB = ReadProcessUsage().PeakRssMB;
        const auto report = simulator.stop();
        if (!report || report->blocks != static_cast<int>(FirmwareBytesToSend / 16) || !report->blocksInOrder)
            throw std::runtime_error("the simulator did not receive the whole image from the windows");
    }

    // (b) the baseline, against a fresh simulator.
    results.Bare = MeasureBareClient(SamplePackageContents());

    // (c) a device that never answers.
    {
        SimulatorProcess simulator;
        StartSimulator(simulator, {QStringLiteral("--silent"), QStringLiteral("all")});
        PointCom1At(simulator);
        FormMain->cbSelectPortChange();
        RequirePortOpen("on the silent simulator");
        results.Wait = MeasureTimeoutWait();
        if (results.Wait.Answer != NoAnswerText)
            throw std::runtime_error("the silent simulator answered: " + results.Wait.Answer);
        simulator.stop();
    }

    // (d) a chatty line.
    if (options.ChattySeconds > 0)
        results.ChattyLine = MeasureChattyLine(options.ChattySeconds);
    return results;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto status = AnswerProgramOptions(BenchUsage, argc, argv))
        return *status;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a benchmark needs no display
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    try {
        PrintBenchReport(RunBenchmark(ParseOptions(QCoreApplication::arguments())), std::cout);
    } catch (const std::exception &error) {
        std::cerr << "korvana-bench: " << error.what() << std::endl;
        status = 2;
    }
    DestroyProgramWindows();
    return status;
}
