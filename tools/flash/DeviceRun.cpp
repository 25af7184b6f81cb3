/*
 * Runs the firmware update of one device and fills its TDeviceResult. Run checks for an early
 * stop, opens the link through the factory and hands RunFirmwareUpdate a TFlashDeviceLine. The
 * update calls back into that object, which passes exchanges to the link, shows progress, writes
 * the log, and keeps the step, identity and last answer that Run reads afterwards. A requested
 * stop is noticed around the exchanges and leaves the update as an exception, with FStopped
 * marking it for Run. RunDevice wraps all this so that a caller gets a result even when something
 * throws.
 */
#include "tools/flash/DeviceRun.h"

#include "cli/DisplayText.h"
#include "dialogue/FirmwareUpdate.h"
#include "tools/flash/FlashMessages.h"
#include "tools/flash/LogLine.h"

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <span>
#include <system_error>

namespace {

using TSteady = std::chrono::steady_clock;

// Thrown into the update when the stop came: the update's own handler ends
// the run there, and nothing more goes out.
struct TStopRequested {};

// The flasher's side of the device line: the exchange and the speed go to
// the link, the log goes to the console and the file, and the progress
// shows the steps and confirmed blocks the update reports.
class TFlashDeviceLine final : public TDeviceLine {
public:
    // The setup and the link are held by reference and must outlive this object. start is taken
    // before the port is opened, so the seconds shown include the opening.
    TFlashDeviceLine(const TDeviceRunSetup &setup, TDeviceLine &link, TSteady::time_point start)
        : FSetup(setup), FLink(link), FStart(start)
    {
        FProgress.Port = setup.Port.Given;
    }

    std::string Exchange(const std::string &command) override
    {
        CheckStop();
        std::string answer;
        try {
            answer = FLink.Exchange(command);
        } catch (...) {
            // The line refuses to go on once the stop came.
            FStopped = FSetup.Stop->Requested();
            // Rethrown unchanged so that the update ends as it does for any line error; FStopped
            // is what later tells a stop from a device that failed.
            throw;
        }
        // Kept so that, when the update rejects this answer, Run can quote it in the result.
        FLastAnswer = answer;
        ShowProgress(FPhase);  // the rate and time left move on
        CheckStop();           // an answer the stop cut short goes no further
        return answer;
    }
    void ClearLog() override {}
    void AppendLog(const std::string &line) override
    {
        Record(DeviceLogLine(FSetup.Port.Given, line), false);
    }
    // The blocks give finer progress than the banner's hundred steps.
    void ProgressClear() override {}
    void ProgressStep() override {}
    void SetLineSpeed(std::uint32_t bitsPerSecond) override
    {
        // Checked first, so that no speed change goes to the link once a stop was requested.
        CheckStop();
        FLink.SetLineSpeed(bitsPerSecond);
    }
    void StepEntered(TUpdateStep step) override
    {
        FStep = step;
        ShowProgress(PhaseOf(step));
    }
    void IdentityRead(const std::array<std::string, 5> &items) override { FIdentity = items; }
    bool PortClosedByHangUp() const override { return FLink.PortClosedByHangUp(); }
    // Only stores the count; the display picks it up at the next ShowProgress, which the next
    // answered exchange or new step brings.
    void BlockConfirmed(std::uint32_t confirmed) override { FBlocks = confirmed; }

    // A line of the device's own: on the console (as an error or a log
    // line) and in its file.
    void Record(const std::string &line, bool error)
    {
        if (error)
            FSetup.Console->Error(line);
        else
            FSetup.Console->LogLine(line);
        // After the first failed write the flag keeps this method from trying the file again, so
        // the console tells of it once. The message goes straight to the console, because passing
        // it through Record would try the failed file again. The time is added for the file alone.
        if (FSetup.LogFile && !FLogFileFailed
            && !FSetup.LogFile->WriteLine(TimedLogLine(std::chrono::system_clock::now(), line))) {
            FLogFileFailed = true;
            FSetup.Console->Error(
                EscapeForDisplay(FSetup.LogFile->Path().string()) + ": the log file could not be written ("
                + std::system_category().message(FSetup.LogFile->FailedErrno()) + "); the update goes on");
        }
    }

    void ShowProgress(TFlashPhase phase)
    {
        // The phase is remembered so that Exchange can refresh the time and blocks without knowing
        // which step the update is in.
        FPhase = phase;
        FProgress.Phase = phase;
        FProgress.Blocks = FBlocks;
        FProgress.Seconds = std::chrono::duration<double>(TSteady::now() - FStart).count();
        FSetup.Console->Progress(FSetup.Index, FProgress);
    }

    bool Stopped() const { return FStopped; }
    const std::string &LastAnswer() const { return FLastAnswer; }
    std::optional<TUpdateStep> Step() const { return FStep; }
    const std::optional<std::array<std::string, 5>> &Identity() const { return FIdentity; }

private:
    void CheckStop()
    {
        // Throws through whichever callback the update is in, so it belongs only in methods that
        // the update calls.
        if (FSetup.Stop->Requested()) {
            FStopped = true;
            throw TStopRequested{};
        }
    }

    const TDeviceRunSetup &FSetup;
    TDeviceLine &FLink;
    TSteady::time_point FStart;
    TFlashPhase FPhase = TFlashPhase::Waiting;
    std::uint32_t FBlocks = 0;
    TDeviceProgress FProgress;
    bool FStopped = false;
    bool FLogFileFailed = false;
    std::string FLastAnswer;
    std::optional<TUpdateStep> FStep;
    std::optional<std::array<std::string, 5>> FIdentity;
};

// Why the last request failed, as the line tells it.
TFailureCause CauseOf(TFlashLink &link)
{
    // Asked first because a line that hung up can also leave the last request unanswered, and the
    // hang-up is the more exact cause.
    if (link.Line().PortClosedByHangUp())
        return TFailureCause::HungUp;
    return link.LastExchangeUnanswered() ? TFailureCause::NoAnswer : TFailureCause::OtherAnswer;
}

double SecondsSince(TSteady::time_point start)
{
    return std::chrono::duration<double>(TSteady::now() - start).count();
}

TDeviceResult Run(const TDeviceRunSetup &setup)
{
    // Durations come from the steady clock, so setting the host's clock during a run does not bend
    // them; Started and Ended come from the system clock because they are dates.
    const auto start = TSteady::now();
    TDeviceResult result;
    result.Port = setup.Port.Given;
    result.ById = setup.ById;
    result.PortDevice = setup.PortDevice;
    result.Started = TClock::now();
    // Preset for the early return below, where the run ends as it starts, with zero seconds and no
    // step.
    result.Ended = result.Started;
    if (setup.Stop->Requested()) {
        result.Outcome = TDeviceOutcome::Stopped;
        result.StopSignal = setup.Stop->SignalNumber();
        result.Reason =
            "stopped by " + std::string(SignalName(result.StopSignal)) + " before the port was opened";
        return result;
    }

    TFlashLinkRequest request;
    request.Port = setup.Port;
    request.BaudRate = setup.BaudRate;
    request.Address = setup.Address;
    request.Stop = setup.Stop;
    // Without tracing the callback stays unset. It holds setup by reference, so setup must live as
    // long as the link may call it.
    if (setup.Trace)
        request.Trace = [&setup](bool sent, std::string_view bytes) {
            const std::string line =
                TimedLogLine(std::chrono::system_clock::now(), TraceLine(setup.Port.Given, sent, bytes));
            // With a log file the trace goes there and not to the console. A failed write is not
            // told here, but the file keeps its errno and Finish will return false.
            if (setup.LogFile)
                (void)setup.LogFile->WriteLine(line);
            else
                setup.Console->Trace(line);
        };
    TFlashLinkOpening opening = (*setup.Factory)(request);
    if (!opening.Link) {
        const std::string text = PortOpenFailureText(setup.Port, opening.Error, opening.SystemError);
        // Told directly to the console and the file, since the device line and its Record need an
        // open link.
        setup.Console->Error(text);
        if (setup.LogFile)
            (void)setup.LogFile->WriteLine(TimedLogLine(std::chrono::system_clock::now(), text));
        result.Outcome = TDeviceOutcome::PortFailed;
        result.Reason = PortOpenFailureReason(setup.Port, opening.Error, opening.SystemError);
        result.Seconds = SecondsSince(start);
        result.Ended = TClock::now();
        return result;
    }

    TFlashLink &link = *opening.Link;
    TFlashDeviceLine line(setup, link.Line(), start);
    // Shown as an error line, but it is only a warning: the update goes on. Values of 0 and 1 pass
    // without a word.
    if (opening.LatencyTimerMs > 1)
        line.Record(LatencyTimerWarningText(setup.Port, opening.LatencyTimerMs), true);
    line.ShowProgress(TFlashPhase::Waiting);
    link.BeginUpdate();
    const TUpdateOutcome outcome =
        RunFirmwareUpdate(line, std::span<const std::uint8_t>(setup.Firmware->Bytes), setup.Firmware->Params);
    link.EndUpdate();
    result.LateAnswers = link.LateAnswers();
    // The cause is read from the link's last exchange and its line state, so it is taken before
    // Release; an update that was not aborted has none.
    const TFailureCause cause =
        outcome.Result == TUpdateResult::Aborted ? CauseOf(link) : TFailureCause::None;
    link.Release();
    result.Seconds = SecondsSince(start);
    result.Ended = TClock::now();
    result.BlocksConfirmed = outcome.BlocksConfirmed;
    result.Step = line.Step();
    result.Identity = line.Identity();

    // Tested before the update's own result, because a stop also cuts the update short and would
    // otherwise be blamed on the device. A signal that comes after the last check leaves Stopped()
    // false, so a completed update still counts as updated.
    if (line.Stopped()) {
        result.Outcome = TDeviceOutcome::Stopped;
        result.StopSignal = setup.Stop->SignalNumber();
        result.Reason = "stopped by " + std::string(SignalName(result.StopSignal));
        line.ShowProgress(TFlashPhase::Stopped);
    } else if (outcome.Result == TUpdateResult::Completed) {
        result.Outcome = TDeviceOutcome::Updated;
        line.ShowProgress(TFlashPhase::Done);
    } else {
        result.Outcome = TDeviceOutcome::DeviceFailed;
        result.ErrorCode = std::string(ErrorCodeOf(outcome.FailedRequest));
        // The failed request's own step replaces the last one entered; without a row, the entered
        // step stays.
        if (const TUpdateErrorRow *row = UpdateErrorRow(outcome.FailedRequest))
            result.Step = row->Step;
        result.Cause = cause;
        // For the other causes Answer stays empty, so an answer to an earlier request is not shown
        // as the reason.
        if (cause == TFailureCause::OtherAnswer)
            result.Answer = line.LastAnswer();
        result.Reason = UpdateFailureReason(outcome, FailureCauseText(cause, result.Answer));
        line.ShowProgress(TFlashPhase::Failed);
        line.Record(UpdateFailureText(setup.Port, result.Reason), true);
    }
    return result;
}

}  // namespace

TDeviceRunSetup SharedDeviceRunSetup(const TFlashOptions &options, const TFirmware &firmware,
                                     const TFlashLinkFactory &factory, TFlashStop &stop,
                                     TFlashConsole &console)
{
    // Fills what the devices of one run have in common. Port, ById, PortDevice, Index and LogFile
    // are left for the caller to set per device. Firmware, factory, stop and console are kept as
    // pointers and must outlive the runs that use this setup.
    TDeviceRunSetup setup;
    setup.BaudRate = options.BaudRate;
    setup.Address = options.Address;
    setup.Trace = options.Trace;
    setup.Firmware = &firmware;
    setup.Factory = &factory;
    setup.Stop = &stop;
    setup.Console = &console;
    return setup;
}

TDeviceResult RunDevice(const TDeviceRunSetup &setup)
{
    try {
        return Run(setup);
    } catch (...) {
        // Only the factory or the console could throw here; the update cannot.
        TDeviceResult result;
        // What Run had gathered is lost with the exception, so the result starts afresh: the port
        // and its node are named, and the remaining fields keep their defaults, with no error code
        // and no blocks.
        result.Port = setup.Port.Given;
        result.PortDevice = setup.PortDevice;
        result.Outcome = TDeviceOutcome::DeviceFailed;
        return result;
    }
}
