// korvana-bench: measures the firmware update through the program's windows
// against the simulator and the same update from the bare client, on an
// unpaced pty in alternated pairs; the windows, the flasher and the bare
// client on a paced line in alternated rounds of three; the windows under
// Xvfb against offscreen; the program's CPU while a request waits out its
// timeout, in a quiet and in a busy working folder; and the program on a
// chatty line; the command-line flasher, the executable itself, on the pty
// and on each count of paced devices at once; and the update behind a
// simulated USB adapter's latency timers. It reports, as tables, JSON and
// pictures; it fails only when it cannot set a measurement up.

#include "app/ProgramOptions.h"
#include "app/Startup.h"
#include "app/UMain.h"
#include "bench/AdapterRuns.h"
#include "bench/BareRun.h"
#include "bench/BenchReport.h"
#include "bench/BusyFolder.h"
#include "bench/ChattyLine.h"
#include "bench/DisplayRuns.h"
#include "bench/FiguresJson.h"
#include "bench/FlasherRuns.h"
#include "bench/ProcessUsage.h"
#include "bench/RunMachine.h"
#include "bench/WindowRuns.h"
#include "protocol/AnswerText.h"
#include "sim/harness/SimulatorProcess.h"
#include "sim/harness/VirtualDisplay.h"
#include "tools/sample/SamplePackage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace {

const TProgramOption BenchOptions[] = {
    {"--pairs", true},
    {"--paced-rounds", true},
    {"--xvfb-runs", true},
    {"--busy-files", true},
    {"--chatty-seconds", true},
    {"--chatty-only"},
    {"--flasher-pairs", true},
    {"--flasher-devices", true},
    {"--flasher-only"},
    {"--adapter-rounds", true},
    {"--adapter-only"},
    {"--no-flasher"},
    {"--out", true},
    {"--quick"},
    // The bench's own child processes.
    {"--windows-run-only"},
    {"--paced-line"},
    {"--wait-only"},
    {"--rename-files", true},
    {"--files", true},
    {"--renames-per-second", true},
};

const TProgramUsage BenchUsage{
    "korvana-bench",
    "[--quick] [--pairs N] [--paced-rounds N] [--xvfb-runs N] [--busy-files N] [--chatty-seconds S] "
    "[--chatty-only] [--flasher-pairs N] [--flasher-devices N,N,...] [--flasher-only | --no-flasher] "
    "[--adapter-rounds N] [--adapter-only] [--out DIR] | --help | --version",
    R"(Measures a full firmware update through the program's windows (offscreen)
against korvana-sim and the same update from the bare client
(korvana-bare-client: one thread, no Qt, poll/read/write and the protocol
core), in alternated pairs on a pseudo-terminal; the windows, korvana-flash
and the bare client, each in a process of its own, in alternated rounds on a
paced line; the windows in processes of their own under Xvfb and offscreen;
the program's CPU while one request waits out its timeout; korvana-flash
itself against the bare client, and on each count of paced devices at once;
and one update behind a simulated USB adapter's latency timers. Every target
is a ratio to a client of the same run, printed with the median, the least
and the most of its rounds. Prints tables and, as its last line, the same
figures as one JSON object; writes that JSON and SVG pictures into a folder.
Exit status 2 when a measurement cannot be set up.

  --pairs N           alternated windows/bare pairs on the unpaced pty (3)
  --paced-rounds N    alternated rounds of the windows, the flasher and the
                      bare client on korvana-sim --paced, about 45 s a run
                      (4; 0 leaves the paced line out); the bare client's own
                      runs are the floor
  --xvfb-runs N       windows runs under Xvfb, each followed by one offscreen,
                      in processes of their own (2; 0 leaves them out)
  --busy-files N      files in the busy working folder of the idle figure,
                      100 of them renamed a second (10000)
  --chatty-seconds S  also floods the terminal window for S seconds (120
                      unless given; 0 leaves the chatty line out)
  --chatty-only       measures the chatty line alone
  --flasher-pairs N   alternated korvana-flash/bare pairs on the unpaced pty
                      (3)
  --flasher-devices N,N,...
                      korvana-flash on each count of paced devices at once,
                      on simulators of their own, about 45 s a count
                      (1,16,64,128,256; one device is always measured; 0
                      leaves the paced devices out)
  --flasher-only      measures the flasher alone
  --adapter-rounds N  rounds of one update through six paced simulators at
                      once: no adapter, and a simulated USB adapter with a
                      latency timer of 1, 2, 4, 8 and 16 ms, about 3 min a
                      round (1; 0 leaves it out)
  --adapter-only      measures the adapter rounds alone
  --no-flasher        leaves the flasher and the adapter out
  --out DIR           where bench.json and the pictures go (out/bench)
  --quick             --pairs 1 --paced-rounds 0 --xvfb-runs 0
                      --chatty-seconds 0 --flasher-pairs 1
                      --flasher-devices 1,4 --adapter-rounds 0; options after
                      it still count
  -h, --help          this text
  -V, --version       the program's version

Used by the bench itself: --windows-run-only [--paced-line] (one windows
run, figures as JSON), --wait-only (File used once, then one request's wait, as JSON),
--rename-files DIR --files N --renames-per-second N (the renamer).
)",
    0, BenchOptions};

// Also stated as "100 of them renamed a second" in the usage text above.
constexpr int RenamesPerSecond = 100;
constexpr int FileDialogShownMs = 1000;

struct TBenchOptions {
    int Pairs = 3;
    int PacedRounds = 4;
    int XvfbRuns = 2;
    int BusyFiles = 10000;
    double ChattySeconds = 120;
    bool ChattyOnly = false;
    int FlasherPairs = 3;
    std::vector<int> FlasherDevices{1, 16, 64, 128, 256};  // rising, one first; empty: none
    bool FlasherOnly = false;
    int AdapterRounds = 1;
    bool AdapterOnly = false;
    bool NoFlasher = false;
    QString Out = QStringLiteral("out/bench");
    bool WindowsRunOnly = false;
    bool PacedLine = false;  // the windows-only run on korvana-sim --paced
    bool WaitOnly = false;
};

// Text that is not a number, or does not fit an int, leaves ok false and is refused like a value
// below least. So 0 passes for --paced-pairs, where it means leave out, but not for --pairs, whose
// least is 1.
int Count(const QString &option, const QString &value, int least)
{
    bool ok = false;
    const int count = value.toInt(&ok);
    if (!ok || count < least)
        throw std::runtime_error(option.toStdString() + " needs a whole number of at least "
                                 + std::to_string(least));
    return count;
}

// "1,16,64": the counts in rising order, one device first; "0": none.
std::vector<int> DeviceCounts(const QString &option, const QString &value)
{
    std::vector<int> counts;
    for (const QString &item : value.split(QLatin1Char(',')))
        counts.push_back(Count(option, item.trimmed(), 0));
    if (counts == std::vector<int>{0})
        return {};
    if (std::find(counts.begin(), counts.end(), 0) != counts.end())
        throw std::runtime_error(option.toStdString() + " needs counts of at least 1, or 0 alone");
    counts.push_back(1);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

// AnswerProgramOptions has checked the names and that each value is there.
TBenchOptions ParseOptions(const QStringList &arguments)
{
    TBenchOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto value = [&] { return arguments.value(++i); };
        if (argument == QStringLiteral("--quick")) {
            options.Pairs = 1;
            options.PacedRounds = 0;
            options.XvfbRuns = 0;
            options.ChattySeconds = 0;
            options.FlasherPairs = 1;
            options.FlasherDevices = {1, 4};
            options.AdapterRounds = 0;
        } else if (argument == QStringLiteral("--flasher-pairs")) {
            options.FlasherPairs = Count(argument, value(), 1);
        } else if (argument == QStringLiteral("--flasher-devices")) {
            options.FlasherDevices = DeviceCounts(argument, value());
        } else if (argument == QStringLiteral("--adapter-rounds")) {
            options.AdapterRounds = Count(argument, value(), 0);
        } else if (argument == QStringLiteral("--adapter-only")) {
            options.AdapterOnly = true;
        } else if (argument == QStringLiteral("--out")) {
            options.Out = value();
        } else if (argument == QStringLiteral("--flasher-only")) {
            options.FlasherOnly = true;
        } else if (argument == QStringLiteral("--no-flasher")) {
            options.NoFlasher = true;
        } else if (argument == QStringLiteral("--pairs")) {
            options.Pairs = Count(argument, value(), 1);
        } else if (argument == QStringLiteral("--paced-rounds")) {
            options.PacedRounds = Count(argument, value(), 0);
        } else if (argument == QStringLiteral("--xvfb-runs")) {
            options.XvfbRuns = Count(argument, value(), 0);
        } else if (argument == QStringLiteral("--busy-files")) {
            options.BusyFiles = Count(argument, value(), 0);
        } else if (argument == QStringLiteral("--chatty-only")) {
            options.ChattyOnly = true;
        } else if (argument == QStringLiteral("--windows-run-only")) {
            options.WindowsRunOnly = true;
        } else if (argument == QStringLiteral("--paced-line")) {
            options.PacedLine = true;
        } else if (argument == QStringLiteral("--wait-only")) {
            options.WaitOnly = true;
        } else if (argument == QStringLiteral("--chatty-seconds")) {
            bool ok = false;
            options.ChattySeconds = value().toDouble(&ok);
            if (!ok || options.ChattySeconds < 0)
                throw std::runtime_error("--chatty-seconds needs a number of seconds");
        }
    }
    if (options.FlasherOnly + options.ChattyOnly + options.AdapterOnly > 1
        || ((options.FlasherOnly || options.AdapterOnly) && options.NoFlasher))
        throw std::runtime_error(
            "--flasher-only, --adapter-only and --chatty-only go alone, and none of the first two with "
            "--no-flasher");
    if (options.AdapterOnly && options.AdapterRounds == 0)
        throw std::runtime_error("--adapter-only needs --adapter-rounds of at least 1");
    return options;
}

// The package lives in the caller's temporary directory and is deleted with it, so the caller must
// keep files in scope until the last run that reads the package is over.
QString WriteOwnPackage(const QTemporaryDir &files)
{
    const QString packagePath = QDir(files.path()).filePath(QStringLiteral("bench.kvn"));
    if (!WritePackageFile(QFile::encodeName(packagePath).toStdString(), SamplePackageContents()))
        throw std::runtime_error("the bench package could not be written");
    return packagePath;
}

// The windows, shown; their first show opens COM1 wherever it points.
void ShowProgramWindows()
{
    // The windows measurements reach the program through FormMain, so this has to come before any
    // of them in the same process.
    CreateProgramWindows();
    FormMain->show();
}

// The two runs of a pair follow each other directly, so a slow change in the machine's load
// touches both about equally. The windows always go first here; only the paced rounds turn the
// order.
std::vector<TRunPair> MeasurePtyPairs(const QString &packagePath, int pairs)
{
    std::vector<TRunPair> results;
    for (int i = 0; i < pairs; ++i) {
        TRunPair pair;
        pair.Windows = MeasureWindowsRun(packagePath);
        pair.Bare = MeasureBareClient();
        results.push_back(pair);
    }
    return results;
}

// Each client in a process of its own on a fresh paced simulator; the order
// turns by one each round, so that none always runs first or last.
std::vector<TPacedRound> MeasurePacedRounds(const QString &packagePath, int rounds)
{
    const QStringList paced{QStringLiteral("--paced")};
    std::vector<TPacedRound> results;
    for (int i = 0; i < rounds; ++i) {
        TPacedRound round;
        for (int k = 0; k < 3; ++k) {
            // Round 0 runs windows, flasher, bare; round 1 flasher, bare, windows; round 2 bare,
            // windows, flasher. Round 3 starts over, so a multiple of three rounds puts each
            // client in each place equally often.
            switch ((i + k) % 3) {
            case 0: round.Windows = MeasureWindowsInChild(QStringLiteral("offscreen"), {}, true); break;
            case 1: round.Flasher = MeasureFlasher(packagePath, 1, paced); break;
            default: round.Bare = MeasureBareClient(paced); break;
            }
        }
        results.push_back(round);
    }
    return results;
}

// The simulator is started afresh and told to stay silent, so that the one request sent by
// MeasureTimeoutWait runs into its timeout. The windows must already be shown.
TTimeoutWait MeasureWaitOnSilentLine()
{
    TSimulatorProcess simulator;
    if (!simulator.Start({QStringLiteral("--silent"), QStringLiteral("all")}))
        throw std::runtime_error("korvana-sim did not start: " + simulator.ErrorText().toStdString());
    OpenCom1On(simulator);
    TTimeoutWait wait = MeasureTimeoutWait();
    // Any real answer means the wait was cut short, and its CPU share would say nothing about
    // waiting.
    if (wait.Answer != NoAnswerText)
        throw std::runtime_error("the silent simulator answered: " + wait.Answer);
    simulator.Stop();
    return wait;
}

// The program starts in a working folder of files files while another
// process renames some every second; File is used once there, then a
// request waits.
TTimeoutWait MeasureWaitInBusyFolder(int files)
{
    // Locals are destroyed in reverse order, so the renamer goes before the folder it works in is
    // removed.
    QTemporaryDir folder;
    if (!folder.isValid() || !FillFolder(folder.path(), files))
        throw std::runtime_error("the busy folder could not be filled");
    TFolderRenamer renamer;
    // With --busy-files 0 no renamer is started, and the wait is measured in an empty folder.
    if (files > 0 && !renamer.Start(folder.path(), files, RenamesPerSecond))
        throw std::runtime_error("the renaming process did not start");
    // The child does the waiting with folder as its working folder. The renamer stays in scope
    // until the result is back, so the files keep changing during the measurement.
    return MeasureWaitInChild(folder.path());
}

void MeasureUnderXvfb(int runs, TBenchResults &results)
{
    // One display serves all the runs. It has to outlive them, because each xcb child connects to
    // it by name.
    TVirtualDisplay display;
    if (!display.Start())
        throw std::runtime_error(display.ErrorText().toStdString());
    for (int i = 0; i < runs; ++i) {
        // Each Xvfb run is followed at once by an offscreen one, so entries with the same index in
        // the two lists were measured side by side.
        results.XvfbRuns.push_back(MeasureWindowsInChild(QStringLiteral("xcb"), display.Name()));
        results.OffscreenRuns.push_back(MeasureWindowsInChild(QStringLiteral("offscreen")));
    }
}

// Pairs on the unpaced pty, then each count of paced devices at once on
// simulators of its own, one device first.
TFlasherResults MeasureFlasherRuns(const QString &packagePath, const TBenchOptions &options)
{
    TFlasherResults results;
    for (int i = 0; i < options.FlasherPairs; ++i) {
        TFlasherPair pair;
        pair.Flasher = MeasureFlasher(packagePath, 1);
        pair.Bare = MeasureBareClient();
        results.PtyPairs.push_back(pair);
    }
    const QStringList paced{QStringLiteral("--paced")};
    for (const int devices : options.FlasherDevices) {
        TDevicesStep step;
        step.Before = ReadMachineLoad();
        step.Run = MeasureFlasher(packagePath, devices, paced);
        step.After = ReadMachineLoad();
        results.Devices.push_back(step);
    }
    return results;
}

// The parts the options name; the one that runs alone, when one does.
void MeasureParts(const TBenchOptions &options, TBenchResults &results)
{
    QTemporaryDir files;
    if (!files.isValid())
        throw std::runtime_error("no temporary directory");
    const QString packagePath = WriteOwnPackage(files);
    if (options.FlasherOnly || options.AdapterOnly || options.ChattyOnly) {
        results.UpdateMeasured = false;
        if (options.FlasherOnly)
            results.Flasher = MeasureFlasherRuns(packagePath, options);
        if (options.AdapterOnly)
            results.Adapter = MeasureAdapterRounds(packagePath, options.AdapterRounds);
        if (options.ChattyOnly && options.ChattySeconds > 0) {
            ShowProgramWindows();
            results.ChattyLine = MeasureChattyLine(options.ChattySeconds);
        }
        return;
    }
    ShowProgramWindows();

    results.PtyPairs = MeasurePtyPairs(packagePath, options.Pairs);
    results.PacedRounds = MeasurePacedRounds(packagePath, options.PacedRounds);
    results.PeakRssMB = ReadProcessUsage().PeakRssMB;
    results.QuietWait = MeasureWaitOnSilentLine();
    results.BusyWait = MeasureWaitInBusyFolder(options.BusyFiles);
    results.BusyFiles = options.BusyFiles;
    results.RenamesPerSecond = RenamesPerSecond;
    if (options.XvfbRuns > 0)
        MeasureUnderXvfb(options.XvfbRuns, results);
    if (!options.NoFlasher) {
        results.Flasher = MeasureFlasherRuns(packagePath, options);
        if (options.AdapterRounds > 0)
            results.Adapter = MeasureAdapterRounds(packagePath, options.AdapterRounds);
    }
    if (options.ChattySeconds > 0)
        results.ChattyLine = MeasureChattyLine(options.ChattySeconds);
}

TBenchResults RunBenchmark(const TBenchOptions &options)
{
    TBenchResults results;
    results.Machine = ReadRunMachine();
    MeasureParts(options, results);
    results.Machine.AtEnd = ReadMachineLoad();
    return results;
}

// A child: File used once in the working folder, then one request's wait.
void RunWaitOnly()
{
    ShowProgramWindows();
    // File is used before the wait, so the wait is measured in a program that has already had its
    // open dialog in this folder.
    UseFileOnce(FileDialogShownMs);
    const TTimeoutWait wait = MeasureWaitOnSilentLine();
    // One compact line of JSON on standard output is the whole result of this child, so nothing
    // else may be printed there.
    std::cout << QJsonDocument(WaitJson(wait)).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// A child: one update through the windows on whatever platform it was given;
// on the paced line only timed, as the flasher and the bare client are.
void RunWindowsOnly(bool pacedLine)
{
    QTemporaryDir files;
    if (!files.isValid())
        throw std::runtime_error("no temporary directory");
    const QString packagePath = WriteOwnPackage(files);
    ShowProgramWindows();
    const TExchangeFigures figures = pacedLine ? MeasureWindowsRun(packagePath, {QStringLiteral("--paced")},
                                                                   TTimedLine::TCpuPerExchange::Left)
                                               : MeasureWindowsRun(packagePath);
    std::cout << QJsonDocument(FiguresJson(figures, pacedLine)).toJson(QJsonDocument::Compact).toStdString()
              << std::endl;
}

// The renaming child: korvana-bench --rename-files DIR --files N --renames-per-second N.
std::optional<int> RunRenamerIfAsked(int argc, char **argv)
{
    const char *folder = nullptr;
    int files = 0;
    int perSecond = 0;
    // Stops one short of the end, because each of these options needs a value after it. The value
    // is not skipped, only compared with the names on the next turn.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rename-files") == 0)
            folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--files") == 0)
            files = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--renames-per-second") == 0)
            perSecond = std::atoi(argv[i + 1]);
    }
    // Without --rename-files this is an ordinary bench run, and main carries on. With it, the
    // result of RunRenames becomes the exit status.
    if (folder == nullptr)
        return std::nullopt;
    return RunRenames(QString::fromLocal8Bit(folder), files, perSecond);
}

}  // namespace

int main(int argc, char **argv)
{
    if (const auto status = AnswerProgramOptions(BenchUsage, argc, argv))
        return *status;
    if (const auto status = RunRenamerIfAsked(argc, argv))
        return *status;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // unless the bench itself chose one for a child
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    int status = 0;
    try {
        const TBenchOptions options = ParseOptions(QCoreApplication::arguments());
        if (options.WindowsRunOnly)
            RunWindowsOnly(options.PacedLine);
        else if (options.WaitOnly)
            RunWaitOnly();
        else
            PrintBenchReport(RunBenchmark(options), std::cout, options.Out);
    } catch (const std::exception &error) {
        std::cerr << "korvana-bench: " << error.what() << std::endl;
        status = 2;
    }
    DestroyProgramWindows();
    return status;
}
