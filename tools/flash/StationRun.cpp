#include "tools/flash/StationRun.h"

#include "cli/DisplayText.h"
#include "serial/SerialDevices.h"
#include "tools/flash/DeviceLogFile.h"
#include "tools/flash/DeviceResult.h"
#include "tools/flash/FlashConsole.h"
#include "tools/flash/FlashExit.h"
#include "tools/flash/FlashStop.h"
#include "tools/flash/PlugTracker.h"
#include "tools/flash/RunLoop.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

constexpr TDeviceOutcome CountedOutcomes[] = {TDeviceOutcome::Updated, TDeviceOutcome::PortFailed,
                                              TDeviceOutcome::DeviceFailed, TDeviceOutcome::Stopped};

std::string Quoted(const std::string &text)
{
    return "'" + EscapeForDisplay(text) + "'";
}

// "/dev/ttyACM0 plugged in (usb-u-blox_GNSS_receiver-if00, 1546:01a7)": the
// node with what tells the device apart, its by-id name and USB id.
std::string UnmatchedPlugText(const TDeviceEvent &event)
{
    const std::string_view folder = ByIdFolder;
    std::string facts;
    for (const std::string &link : event.Links)
        if (link.rfind(folder, 0) == 0) {
            facts = EscapeForDisplay(link.substr(folder.size()));
            break;
        }
    if (!event.UsbId.empty())
        facts += (facts.empty() ? "" : ", ") + EscapeForDisplay(event.UsbId);
    return EscapeForDisplay(event.Node) + " plugged in" + (facts.empty() ? "" : " (" + facts + ")");
}

// One plug's run.
struct TStationDevice {
    TPlug Plug;
    std::size_t Line = 0;  // its progress line
    std::unique_ptr<TDeviceLogFile> LogFile;
    TDeviceResult Result;
    // Set by the device's thread once Result is complete; until it reads true, Result belongs to
    // that thread.
    std::atomic<bool> Ended{false};
    std::thread Thread;
};

class TStation {
public:
    TStation(const TFlashOptions &options, const TFirmware &firmware, const TRecordContext &context,
             const TFlashEnvironment &environment, TStreamWriter &writer, TFlashConsole &console,
             TDeviceMonitor &monitor, int finished)
        : FOptions(options),
          FFirmware(firmware),
          FContext(context),
          FEnvironment(environment),
          FWriter(writer),
          FConsole(console),
          FMonitor(monitor),
          FFinished(finished),
          FPlugs(*options.Match, options.MaxDevices)
    {
    }
    ~TStation()
    {
        // Only on the way out of a failure: the stop ends every line's wait.
        if (!FDevices.empty())
            FStop.Request(SIGTERM);
        for (TStationDevice &device : FDevices)
            if (device.Thread.joinable())
                device.Thread.join();
    }
    TStation(const TStation &) = delete;
    TStation &operator=(const TStation &) = delete;

    int Run(TSignalReader &signals, int timer);

private:
    bool Ending() const { return FStop.Requested() || FPlugs.Full() || FMonitorLost; }
    void TellAttached();
    void TakeEvents();
    void Start(const TPlug &plug);
    void Reap();
    void Report(TStationDevice &device);
    void PrintCounts();
    int ExitStatusOfRun() const;

    const TFlashOptions &FOptions;
    const TFirmware &FFirmware;
    const TRecordContext &FContext;
    const TFlashEnvironment &FEnvironment;
    TStreamWriter &FWriter;
    TFlashConsole &FConsole;
    TDeviceMonitor &FMonitor;
    const int FFinished;
    TFlashStop FStop;
    TPlugTracker FPlugs;
    std::list<TStationDevice> FDevices;  // the runs under way; the nodes stay put
    std::vector<TFlashExit> FExits;
    std::vector<TDeviceResult> FResults;  // of the ended runs, for the summary record
    std::size_t FCounts[std::size(CountedOutcomes)] = {};
    bool FMonitorLost = false;
    bool FLogFailed = false;
    bool FToldFull = false;
};

int TStation::Run(TSignalReader &signals, int timer)
{
    std::string watching = std::string(FlashProgramName) + ": watching for serial devices matching "
                           + Quoted(FOptions.Match->Pattern());
    if (FOptions.MaxDevices != 0)
        watching += ", " + std::to_string(FOptions.MaxDevices) + " at most";
    FConsole.LogLine(watching + "; plug one in (Ctrl+C ends)");
    TellAttached();

    // Sleeps until a device comes or goes, a run ends, a signal comes or the
    // redraw is due.
    while (!(Ending() && FDevices.empty())) {
        pollfd watched[4] = {{signals.Descriptor(), POLLIN, 0},
                             {FFinished, POLLIN, 0},
                             {FMonitorLost || FStop.Requested() ? -1 : FMonitor.Descriptor(), POLLIN, 0},
                             {timer, POLLIN, 0}};
        if (::poll(watched, 4, -1) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN) {
            if (const int signalNumber = signals.Take(); signalNumber != 0 && !FStop.Requested()) {
                FStop.Request(signalNumber);
                FConsole.Notice(std::string(FlashProgramName) + ": " + std::string(SignalName(signalNumber))
                                + ": stopping the running updates; nothing more is sent, no device is taken");
            }
        }
        if (watched[1].revents & POLLIN) {
            WakeClear(FFinished);
            Reap();
        }
        if (watched[2].revents & POLLIN)
            TakeEvents();
        if (watched[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            FMonitorLost = true;
            FConsole.Error(std::string(FlashProgramName)
                           + ": the device monitor failed; no device is taken, the running ones end");
        }
        if (watched[3].revents & POLLIN) {
            TakeRedrawTick(timer);
            FConsole.Redraw();
        }
    }
    FConsole.Finish();
    PrintCounts();
    if (FStop.Requested())
        FConsole.Notice(std::string(FlashProgramName) + ": stopped by "
                        + std::string(SignalName(FStop.SignalNumber()))
                        + "; every port was let go as it was found");
    const int status = ExitStatusOfRun();
    if (FOptions.Json)
        (void)FWriter.Write(FEnvironment.Out, SummaryRecordJson(FContext.Package, FResults, status) + "\n");
    return status;
}

// A plug is an add event: a matching adapter attached before the station
// started waits for its next plug, and the operator is told so.
void TStation::TellAttached()
{
    for (const TListedPort &port : ListSerialPorts(TDeviceTree(FEnvironment.PortRoot))) {
        if (port.Kind == TPortKind::ById)
            continue;
        // The listed port is dressed as an add event, so the matcher given to FPlugs can judge it
        // like a real plug.
        TDeviceEvent present{TDeviceEvent::TAction::Added, port.Path, {}, port.UsbId};
        if (!port.ById.empty())
            present.Links.push_back(port.ById);
        if (const std::optional<std::string> name = FOptions.Match->Match(present))
            FConsole.LogLine(
                EscapeForDisplay(*name)
                + ": attached before the station started; unplug it and plug it in again to flash it");
    }
}

void TStation::TakeEvents()
{
    const TPlugDecision decision = FPlugs.Take(FMonitor.ReadEvents());
    for (const TDeviceEvent &event : decision.Unmatched)
        FConsole.LogLine(std::string(FlashProgramName) + ": " + UnmatchedPlugText(event)
                         + ": it does not match " + Quoted(FOptions.Match->Pattern()) + ", left alone");
    for (const TPlug &plug : decision.Start)
        Start(plug);
}

void TStation::Start(const TPlug &plug)
{
    std::unique_ptr<TDeviceLogFile> logFile;
    if (!FOptions.LogDirectory.empty()) {
        std::string error;
        logFile = TDeviceLogFile::Create(FOptions.LogDirectory, plug.Name, plug.Node,
                                         std::chrono::system_clock::now(), error);
        if (!logFile) {
            // A device without its production record is not flashed.
            FLogFailed = true;
            FConsole.Error(EscapeForDisplay(plug.Name) + ": not flashed: --log " + FOptions.LogDirectory
                           + ": " + error);
            (void)FPlugs.Finished(plug.Node);
            return;
        }
    }
    TStationDevice &device = FDevices.emplace_back();
    device.Plug = plug;
    device.LogFile = std::move(logFile);
    FConsole.LogLine(EscapeForDisplay(plug.Name) + ": plugged in"
                     + (plug.Name != plug.Node ? " (" + EscapeForDisplay(plug.Node) + ")" : std::string())
                     + ", flashing");
    device.Line = FConsole.AddDevice(plug.Name);

    TDeviceRunSetup setup = SharedDeviceRunSetup(FOptions, FFirmware, FEnvironment.Factory, FStop, FConsole);
    setup.Port = {plug.Name, plug.Node};
    setup.PortDevice = plug.Node;
    if (plug.Name.rfind(ByIdFolder, 0) == 0)
        setup.ById = plug.Name;
    setup.Index = device.Line;
    setup.LogFile = device.LogFile.get();
    try {
        device.Thread = std::thread([setup, &device, finished = FFinished] {
            device.Result = RunDevice(setup);
            device.Ended.store(true, std::memory_order_release);
            WakeSignal(finished);
        });
    } catch (const std::system_error &error) {
        FConsole.Error(EscapeForDisplay(plug.Name) + ": cannot start its thread: " + error.what());
        device.Result.Port = plug.Name;
        device.Result.PortDevice = plug.Node;
        device.Result.Outcome = TDeviceOutcome::DeviceFailed;
        device.Ended.store(true, std::memory_order_release);
        WakeSignal(FFinished);
    }
    if (FPlugs.Full() && !FToldFull) {
        FToldFull = true;
        FConsole.LogLine(std::string(FlashProgramName) + ": --max " + std::to_string(FOptions.MaxDevices)
                         + " reached: no further device is taken");
    }
}

// The runs that ended: joined, reported, and a device put back meanwhile started.
void TStation::Reap()
{
    // Start may append to FDevices during this walk. List iterators survive that, and the new
    // element is reached in this same pass: skipped while it runs, reaped at once if its thread
    // could not start.
    for (auto it = FDevices.begin(); it != FDevices.end();) {
        if (!it->Ended.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        // Not joinable when the thread failed to start; join would throw then.
        if (it->Thread.joinable())
            it->Thread.join();
        Report(*it);
        const std::string node = it->Plug.Node;
        it = FDevices.erase(it);
        // Finished is called even after a stop, so the tracker hears of each reaped run; only the
        // new start is held back.
        if (const std::optional<TPlug> again = FPlugs.Finished(node); again && !FStop.Requested())
            Start(*again);
    }
}

// The device's summary line in place of its progress, in its log file and,
// with --json, its record on stdout at once.
void TStation::Report(TStationDevice &device)
{
    const TDeviceResult &result = device.Result;
    std::string line = SummaryLine(result);
    if (result.Outcome == TDeviceOutcome::Updated)
        line += "; unplug it";
    FConsole.RetireDevice(device.Line, line);
    FExits.push_back(ExitOf(result));
    if (device.LogFile) {
        (void)device.LogFile->WriteLine(TimedLogLine(std::chrono::system_clock::now(), line));
        if (!device.LogFile->Finish()) {
            FConsole.Error(std::string(FlashProgramName) + ": "
                           + EscapeForDisplay(device.LogFile->Path().string())
                           + ": the log could not be written: "
                           + std::system_category().message(device.LogFile->FailedErrno()));
            FExits.push_back(TFlashExit::WriteFailed);
        }
    }
    if (FOptions.Json)
        (void)FWriter.Write(FEnvironment.Out, DeviceResultJson(result, FContext) + "\n");
    FResults.push_back(result);
    for (std::size_t i = 0; i < std::size(CountedOutcomes); ++i)
        FCounts[i] += CountedOutcomes[i] == result.Outcome;
}

// "korvana-flash: 3 devices: updated 2, port-failed 0, device-failed 1, stopped 0"
void TStation::PrintCounts()
{
    // Summed from the reported runs, so a device refused for want of a log file is not in it.
    std::size_t total = 0;
    for (const std::size_t count : FCounts)
        total += count;
    std::string line = std::string(FlashProgramName) + ": " + std::to_string(total)
                       + (total == 1 ? " device" : " devices") + ":";
    for (std::size_t i = 0; i < std::size(CountedOutcomes); ++i)
        line += std::string(i == 0 ? " " : ", ") + std::string(OutcomeName(CountedOutcomes[i])) + " "
                + std::to_string(FCounts[i]);
    FConsole.Summary(line);
}

int TStation::ExitStatusOfRun() const
{
    // A stop by signal decides the status alone, whatever the devices ended with.
    if (FStop.Requested())
        return ExitStatus(ExitForSignal(FStop.SignalNumber()));
    // A copy, since the run-wide failures are added just for this answer: a refused log counts as
    // Usage, a lost monitor as PortFailed, and HighestExit chooses among them all.
    std::vector<TFlashExit> exits = FExits;
    if (FLogFailed)
        exits.push_back(TFlashExit::Usage);
    if (FMonitorLost)
        exits.push_back(TFlashExit::PortFailed);
    return ExitStatus(HighestExit(exits));
}

}  // namespace

int RunStation(const TFlashOptions &options, const TFirmware &firmware, const TRecordContext &context,
               const TFlashEnvironment &environment, TStreamWriter &writer, TSignalReader &signals)
{
    // Nothing was flashed: the message, and with --json the summary of no device.
    const auto fail = [&](TFlashExit exit, const std::string &message) {
        (void)writer.Write(environment.Err,
                           std::string(FlashProgramName) + ": " + EscapeForDisplay(message) + "\n",
                           TLinePriority::Error);
        if (options.Json)
            (void)writer.Write(environment.Out,
                               SummaryRecordJson(context.Package, {}, ExitStatus(exit)) + "\n");
        return ExitStatus(exit);
    };
    if (!options.LogDirectory.empty())
        if (const std::string error = MakeLogDirectory(options.LogDirectory); !error.empty())
            return fail(TFlashExit::Usage, "--log " + options.LogDirectory + ": " + error);

    // A monitor opens without udevd too, and then waits for ever in silence.
    if (environment.DeviceManagerRuns && !environment.DeviceManagerRuns())
        return fail(TFlashExit::NoDeviceManager,
                    "--watch: the device manager (udev) does not run on this host (no /run/udev/control), "
                    "so no plug would ever be seen; start systemd-udevd, or flash with --port DEV");

    std::string error = "no device monitor on this system";
    std::unique_ptr<TDeviceMonitor> monitor = environment.Monitor ? environment.Monitor(error) : nullptr;
    if (!monitor)
        return fail(TFlashExit::PortFailed, "--watch: cannot follow the serial devices: " + error);

    TFlashConsole console(FlashConsoleSetup(options, environment.Out, environment.Err, writer), {});
    const int finished = WakeCreate();
    const int timer = MakeRedrawTimer(console.Redraws());
    int status = 0;
    if (signals.Descriptor() < 0 || finished < 0) {
        status = fail(TFlashExit::PortFailed, std::string("cannot set up the run: ") + std::strerror(errno));
    } else {
        TStation station(options, firmware, context, environment, writer, console, *monitor, finished);
        status = station.Run(signals, timer);
    }
    WakeDestroy(finished);
    CloseRedrawTimer(timer);
    return status;
}
