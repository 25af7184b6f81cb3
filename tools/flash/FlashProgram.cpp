/*
 * Runs the flasher from arguments to exit status. RunFlashProgram sets up the output and the
 * signal reader, and Run then parses the options, loads the trusted keys, checks the package and
 * either answers by itself (help, version, port list, verification, refusal) or hands the firmware
 * to Update or RunStation. Update gives each port a thread and waits in one poll loop for ends,
 * signals and redraws, then writes the summaries. Statuses from several sources are merged by
 * HighestExit. Write errors are not handled where they occur but collected by the shared stream
 * writer and judged at the very end.
 */
#include "tools/flash/FlashProgram.h"

#include "cli/DisplayText.h"
#include "cli/OptionParser.h"
#include "package/Package.h"
#include "package/PackageVerdict.h"
#include "package/SignatureCheck.h"
#include "protocol/Cp1251.h"
#include "tools/flash/DeviceLogFile.h"
#include "tools/flash/DeviceResult.h"
#include "tools/flash/DeviceRun.h"
#include "tools/flash/FlashConsole.h"
#include "tools/flash/FlashExit.h"
#include "tools/flash/FlashHelp.h"
#include "tools/flash/FlashOptions.h"
#include "tools/flash/FlashStop.h"
#include "tools/flash/JournalStream.h"
#include "tools/flash/PortListing.h"
#include "tools/flash/RunLoop.h"
#include "tools/flash/RunRecords.h"
#include "tools/flash/StationRun.h"
#include "tools/flash/StreamWriter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr const char *Program = FlashProgramName;

// The program's surroundings and every write it makes to its streams.
struct TProgramOutput {
    // A reference, so the caller's environment must outlive the run.
    const TFlashEnvironment &Environment;
    TStreamWriter Writer;

    // The result is dropped on purpose: the writer remembers a failure for each stream, and
    // ReportWriteFailures asks for it when the run is over.
    void Out(const std::string &text) { (void)Writer.Write(Environment.Out, text); }
    void Err(const std::string &text, TLinePriority priority = TLinePriority::Info)
    {
        (void)Writer.Write(Environment.Err, text, priority);
    }
};

int Fail(TProgramOutput &output, TFlashExit exit, const std::string &message)
{
    // Escapes the message itself, so callers pass it raw; text escaped beforehand would be escaped
    // twice.
    output.Err(std::string(Program) + ": " + EscapeForDisplay(message) + "\n", TLinePriority::Error);
    return ExitStatus(exit);
}

int ListPorts(const TFlashOptions &options, TProgramOutput &output)
{
    const std::vector<TListedPort> ports = ListSerialPorts(TDeviceTree(output.Environment.PortRoot));
    // An empty list is an answer, not a failure: the note goes to stderr, stdout stays empty for a
    // script that reads it, and the status is still that of success.
    if (ports.empty())
        output.Err(std::string(Program) + ": no serial devices found\n");
    for (const TListedPort &port : ports)
        output.Out((options.Json ? PortRecordJson(port) : PortListLine(port)) + "\n");
    return ExitStatus(TFlashExit::Updated);
}

// Flashes the given ports side by side and returns the merged status. Logs, descriptors and
// console are set up before the first thread starts, so a failure up to there can still say that
// nothing was sent.
int Update(const TFlashOptions &options, const TFirmware &firmware, const TRecordContext &context,
           TProgramOutput &output, TSignalReader &signals)
{
    const TFlashEnvironment &environment = output.Environment;
    // Nothing was sent: the message, and with --json the summary of no device.
    const auto failBefore = [&](TFlashExit exit, const std::string &message) {
        const int status = Fail(output, exit, message);
        if (options.Json)
            output.Out(SummaryRecordJson(context.Package, {}, status) + "\n");
        return status;
    };
    // The node each port leads to (a COM name's device, a link's target):
    // for the log file's name and the record.
    const TDeviceTree tree(environment.PortRoot);
    std::vector<std::string> nodes;
    for (const TFlashPort &port : options.Ports)
        nodes.push_back(tree.ResolvedPath(port.Device));

    // The log files first: a production record that cannot be kept stops the
    // run before anything is sent.
    const auto started = std::chrono::system_clock::now();
    // One slot per port, in the order of options.Ports, as in nodes and results: index i means the
    // same device in all of them. Without --log the slots stay null, which the summary loop tests.
    std::vector<std::unique_ptr<TDeviceLogFile>> logFiles(options.Ports.size());
    if (!options.LogDirectory.empty()) {
        if (const std::string error = MakeLogDirectory(options.LogDirectory); !error.empty())
            return failBefore(TFlashExit::Usage, "--log " + options.LogDirectory + ": " + error);
        for (std::size_t i = 0; i < options.Ports.size(); ++i) {
            std::string error;
            logFiles[i] = TDeviceLogFile::Create(options.LogDirectory, options.Ports[i].Given, nodes[i],
                                                 started, error);
            if (!logFiles[i])
                return failBefore(TFlashExit::Usage, "--log " + options.LogDirectory + ": " + error);
        }
    }

    std::vector<std::string> ports;
    for (const TFlashPort &port : options.Ports)
        ports.push_back(port.Given);
    TFlashConsole console(FlashConsoleSetup(options, environment.Out, environment.Err, output.Writer), ports);

    TFlashStop stop;
    const int finished = WakeCreate();
    const int timer = MakeRedrawTimer(console.Redraws());
    // The timer is not tested: poll skips a negative descriptor, so without it the run goes on and
    // just lacks the timed redraws.
    if (signals.Descriptor() < 0 || finished < 0) {
        WakeDestroy(finished);
        CloseRedrawTimer(timer);
        return failBefore(TFlashExit::PortFailed,
                          std::string("cannot set up the run: ") + std::strerror(errno));
    }

    const std::vector<TListedPort> listed = ListSerialPorts(tree);
    // Sized before any thread starts and never resized, since each thread writes its own element
    // through a reference.
    std::vector<TDeviceResult> results(options.Ports.size());
    std::atomic<std::size_t> running{options.Ports.size()};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < options.Ports.size(); ++i) {
        TDeviceRunSetup device = SharedDeviceRunSetup(options, firmware, environment.Factory, stop, console);
        device.Port = options.Ports[i];
        device.ById = ByIdNameOf(device.Port, listed, tree);
        device.PortDevice = nodes[i];
        device.Index = i;
        device.LogFile = logFiles[i].get();
        try {
            // The setup and the index are captured by value because both change or end with the
            // loop pass, while results and running outlive the threads, which are joined below.
            threads.emplace_back([device, &results, &running, finished, i] {
                results[i] = RunDevice(device);
                // Result first, then the count, then the wake: whoever is woken finds the lowered
                // count, and behind it a finished result.
                running.fetch_sub(1, std::memory_order_acq_rel);
                WakeSignal(finished);
            });
        } catch (const std::system_error &error) {
            // This device does not start; the others run on.
            console.Error(EscapeForDisplay(device.Port.Given) + ": cannot start its thread: " + error.what());
            // No RunDevice fills this result, so the fields needed to report the device are set by
            // hand.
            results[i].Port = device.Port.Given;
            results[i].PortDevice = device.PortDevice;
            results[i].Outcome = TDeviceOutcome::DeviceFailed;
            // Counted down here in place of the thread. With two ports of which one fails to
            // start, running goes from 2 to 1 and the loop waits for the other; if neither starts
            // it is 0 and the loop never sleeps.
            running.fetch_sub(1, std::memory_order_acq_rel);
        }
    }

    // Sleeps until a device ends, a signal comes or the redraw is due.
    while (running.load(std::memory_order_acquire) > 0) {
        // Built anew for each pass, so revents starts at 0 and an interrupted poll, which is
        // simply tried again, leaves no old events to act on.
        pollfd watched[3] = {{signals.Descriptor(), POLLIN, 0}, {finished, POLLIN, 0}, {timer, POLLIN, 0}};
        if (::poll(watched, 3, -1) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & POLLIN) {
            // Take runs even when a stop is already under way, so a further signal is consumed,
            // but the first one stays the reason for the stop.
            if (const int signalNumber = signals.Take(); signalNumber != 0 && !stop.Requested()) {
                stop.Request(signalNumber);
                console.Notice(std::string(Program) + ": " + std::string(SignalName(signalNumber))
                               + ": stopping every update; nothing more is sent");
            }
        }
        // Cleared before the loop reads the count again: a device that ends after this signals
        // anew and wakes the next poll, so no end is missed.
        if (watched[1].revents & POLLIN)
            WakeClear(finished);
        if (watched[2].revents & POLLIN) {
            TakeRedrawTick(timer);
            console.Redraw();
        }
    }
    // Needed after a normal end and also after a failed poll, where devices may still be running.
    // The wake descriptor is destroyed after this, since the threads signal through it until they
    // end.
    for (std::thread &thread : threads)
        thread.join();
    WakeDestroy(finished);
    CloseRedrawTimer(timer);
    console.Finish();

    // One status per device, plus one for each log that could not be written, so a good update
    // with a lost log does not end as a plain success.
    std::vector<TFlashExit> exits;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string line = SummaryLine(results[i]);
        console.Summary(line);
        exits.push_back(ExitOf(results[i]));
        if (!logFiles[i])
            continue;
        (void)logFiles[i]->WriteLine(TimedLogLine(std::chrono::system_clock::now(), line));
        // Finish tells whether the whole log was written, so the result of the single WriteLine
        // above it need not be looked at.
        if (!logFiles[i]->Finish()) {
            console.Error(std::string(Program) + ": " + EscapeForDisplay(logFiles[i]->Path().string())
                          + ": the log could not be written: "
                          + std::system_category().message(logFiles[i]->FailedErrno()));
            exits.push_back(TFlashExit::WriteFailed);
        }
    }
    if (stop.Requested())
        console.Notice(std::string(Program) + ": stopped by " + std::string(SignalName(stop.SignalNumber()))
                       + "; every port was let go as it was found");
    const int status = ExitStatus(HighestExit(exits));
    // The records come after all devices have ended, in the order of the ports and not of their
    // finishing, with the summary last.
    if (options.Json) {
        for (const TDeviceResult &result : results)
            output.Out(DeviceResultJson(result, context) + "\n");
        output.Out(SummaryRecordJson(context.Package, results, status) + "\n");
    }
    return status;
}

// The verdict's texts name files: escaped as on the terminal.
TPackageVerdict EscapedVerdict(TPackageVerdict verdict)
{
    // Works on a copy: the record keeps the raw texts for the JSON output.
    verdict.SignatureDetail = EscapeForDisplay(verdict.SignatureDetail);
    verdict.SignerKeyId = EscapeForDisplay(verdict.SignerKeyId);
    return verdict;
}

// An outcome before any device started: the message on stderr and, with
// --json, the package's record with the reason and the summary. A stop
// signal that came meanwhile sets the status.
int Refuse(TProgramOutput &output, const TFlashOptions &options, TSignalReader &signals,
           const TPackageRecord &record, TFlashExit exit, const std::string &message)
{
    // The message keeps the reason given by the caller, while the status, also the one in the
    // summary record, takes a waiting signal into account.
    std::vector<TFlashExit> exits{exit};
    if (const int signalNumber = signals.Take(); signalNumber != 0)
        exits.push_back(ExitForSignal(signalNumber));
    const int status = ExitStatus(HighestExit(exits));
    (void)Fail(output, exit, message);
    if (options.Json) {
        output.Out(PackageRecordJson(record, message) + "\n");
        output.Out(SummaryRecordJson(record.Identity, {}, status) + "\n");
    }
    return status;
}

// The order of the checks is the rule here: answers that need no package come first, then trust,
// then the package itself, and a port is opened after all of them have passed.
int Run(std::span<const std::string> args, TProgramOutput &output, TSignalReader &signals)
{
    const TFlashCommandLine commandLine = ParseFlashCommandLine(args);
    const TFlashOptions &options = commandLine.Options;
    if (!commandLine.Ok()) {
        output.Err(UsageErrorText(Program, commandLine.UsageError, FlashUsageLine()), TLinePriority::Error);
        return ExitStatus(TFlashExit::Usage);
    }
    if (options.Help) {
        output.Out(FlashHelpText());
        return ExitStatus(TFlashExit::Updated);
    }
    if (options.Version) {
        output.Out(FlashVersionText());
        return ExitStatus(TFlashExit::Updated);
    }
    // A --trust folder that is not there is a mistake on the command line,
    // never a reason to take unsigned packages.
    if (options.TrustGiven)
        for (const std::string &folder : options.TrustFolders)
            if (const std::string error = GivenTrustFolderError(folder); !error.empty()) {
                output.Err(UsageErrorText(Program, "--trust: " + EscapeForDisplay(error), FlashUsageLine()),
                           TLinePriority::Error);
                return ExitStatus(TFlashExit::Usage);
            }
    // Comes before the keys are loaded, so a listing works whatever state the trust folders are
    // in.
    if (options.ListPorts)
        return ListPorts(options, output);

    // While trusted keys exist, only a package one of them signed goes out;
    // while a trust location is refused, none does.
    const TTrustedKeys trusted =
        LoadTrustedKeys(options.TrustGiven ? options.TrustFolders : DefaultTrustFolders());
    // Problems are warnings and the run goes on; entries in Refused stop it below.
    for (const std::string &problem : trusted.Problems)
        output.Err(std::string(Program) + ": warning: " + EscapeForDisplay(problem) + "\n");
    for (const TTrustRefusal &refusal : trusted.Refused)
        output.Err(std::string(Program) + ": refused: " + EscapeForDisplay(refusal.Reason) + "\n",
                   TLinePriority::Error);
    // The package buffer is 256 KB: kept off the stack.
    auto package = std::make_unique<TLoadedPackage>();
    // Until the package is loaded, the record can name just the path. It points into package
    // without owning it, so it must not be used after the reset further down.
    TPackageRecord record{package.get(), {options.PackagePath, 0, {}}, {}};
    if (!trusted.Refused.empty())
        return Refuse(output, options, signals, record, TFlashExit::PackageInvalid,
                      "'" + options.PackagePath
                          + "': not taken while a trust location is refused, nothing sent");

    // Filled in the course of LoadPackage, so its verdict, key and detail mean something from then
    // on.
    TSignatureCheck signature;
    const std::string error = LoadPackage(options.PackagePath, *package,
                                          SignatureRequirement(options.PackagePath, trusted, signature));
    record.Identity = package->Identity;
    record.Verdict = PackageVerdictOf(*package, error.empty(),
                                      trusted.Required() ? std::optional(signature) : std::nullopt);
    if (!error.empty()) {
        // The load failed, so the record must not offer the package's contents; the path and the
        // verdict remain.
        record.Package = nullptr;
        if (options.VerifyOnly && options.Json) {
            output.Out(PackageRecordJson(record, error) + "\n");
            return Fail(output, TFlashExit::PackageInvalid, error);
        }
        if (options.VerifyOnly)
            return Fail(output, TFlashExit::PackageInvalid, error);
        return Refuse(output, options, signals, record, TFlashExit::PackageInvalid, error);
    }
    const bool signedGood = signature.Verdict == TSignatureVerdict::Good;
    // Two separate conditions: the package must be sound in itself, and the signature rule must
    // not have turned it down.
    const bool taken = package->Valid && !package->Refused;
    // --verify-only returns from here on its own, ahead of the all-zero and signal checks, so its
    // answer speaks of the package alone and not of whether an update would go ahead.
    if (options.VerifyOnly && options.Json) {
        output.Out(PackageRecordJson(record) + "\n");
        return ExitStatus(taken ? TFlashExit::Updated : TFlashExit::PackageInvalid);
    }
    if (options.VerifyOnly) {
        // What "kvn info" prints, then the answer "kvn verify" gives.
        output.Out(
            PackageReportText(EscapeForDisplay(options.PackagePath), *package,
                              [](std::string_view line) { return EscapeForDisplay(Cp1251ToUtf8(line)); })
            + SignatureReportText(EscapedVerdict(record.Verdict)));
        return ExitStatus(taken ? TFlashExit::Updated : TFlashExit::PackageInvalid);
    }
    // Asked before Valid, so a package turned down over its signature is reported with that
    // reason.
    if (package->Refused)
        return Refuse(output, options, signals, record, TFlashExit::PackageInvalid,
                      "'" + options.PackagePath + "': " + signature.Detail + ", nothing sent");
    if (!package->Valid) {
        const std::string reason = ShortLoadText(*package);
        return Refuse(output, options, signals, record, TFlashExit::PackageInvalid,
                      "'" + options.PackagePath + "': "
                          + (reason.empty() ? "the trailer does not match" : reason) + ", nothing sent");
    }
    // --force lifts this one check. A package that is refused or not valid has already returned
    // above.
    if (ImageIsAllZero(package->Buffer) && !options.Force)
        return Refuse(output, options, signals, record, TFlashExit::PackageInvalid,
                      "'" + options.PackagePath + "': " + PackageAllZeroText
                          + ", nothing sent (--force sends it)");
    // A stop before any device started: nothing was opened.
    if (const int signalNumber = signals.Take(); signalNumber != 0)
        return Refuse(output, options, signals, record, ExitForSignal(signalNumber),
                      "stopped by " + std::string(SignalName(signalNumber)) + " before any device started");

    TFirmware firmware;
    if (signedGood)
        firmware.SignerKeyId = signature.KeyId;
    const auto image = ImageToSend(package->Buffer);
    // Copied out of the package buffer, which is released before the run starts; the firmware
    // stays in this function's frame until Update or RunStation returns.
    firmware.Bytes.assign(image.begin(), image.end());
    firmware.Params = ParameterBytes(package->Sums);
    // The records name the bytes that were checked and are sent, never a second look at the path.
    TRecordContext context;
    context.Package = package->Identity;
    context.SignerKeyId = firmware.SignerKeyId;
    context.Host = HostName();
    package.reset();
    if (options.Watch)
        return RunStation(options, firmware, context, output.Environment, output.Writer, signals);
    return Update(options, firmware, context, output, signals);
}

// A result that could not be written is said on stderr, where that still
// works, and ends the run with a status of its own; a stop by a signal keeps
// its status.
int ReportWriteFailures(int status, TProgramOutput &output)
{
    // Flushed before the errors are asked for, because text still held in a buffer can fail as
    // late as this.
    const TFlashEnvironment &environment = output.Environment;
    (void)output.Writer.Flush(environment.Out);
    (void)output.Writer.Flush(environment.Err);
    const int outError = output.Writer.FailedErrno(environment.Out);
    const int errError = output.Writer.FailedErrno(environment.Err);
    if (outError == 0 && errError == 0)
        return status;
    // With stderr broken as well there is nowhere left to say it, and the status alone carries the
    // failure.
    if (outError != 0 && errError == 0)
        output.Err(std::string(Program) + ": the results could not be written to standard output: "
                       + std::system_category().message(outError) + "\n",
                   TLinePriority::Error);
    // The status so far takes part in the choice, so a write failure does not hide an exit that
    // ranks higher.
    const TFlashExit exits[] = {static_cast<TFlashExit>(status), TFlashExit::WriteFailed};
    return ExitStatus(HighestExit(exits));
}

}  // namespace

int RunFlashProgram(std::span<const std::string> args, const TFlashEnvironment &environment)
{
    // Holds the one writer for both streams; Update's console and the station write through it
    // too, so its record of failures covers the whole run.
    TProgramOutput output{environment, {}};
    // Under systemd the journal takes each line's priority from its prefix.
    if (environment.Err && IsJournalStream(::fileno(environment.Err)))
        output.Writer.MarkJournal(environment.Err);
    // The stop signals are read, not obeyed, from here on: a stop before any
    // device started still writes its records.
    TSignalReader signals;
    // signals lives until this function returns, so the mask stays in place through the late check
    // and the final flush.
    int status = Run(args, output, signals);
    // One that came after the last look: its status, before the mask comes back.
    if (const int late = signals.Take(); late != 0) {
        const TFlashExit exits[] = {static_cast<TFlashExit>(status), ExitForSignal(late)};
        status = ExitStatus(HighestExit(exits));
    }
    // Last of all, because anything printed above can still turn out not to have been written.
    return ReportWriteFailures(status, output);
}
