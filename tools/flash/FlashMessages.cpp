/*
 * Puts together the stderr messages from a port, an error or outcome and the texts of shared
 * helpers; it writes nothing itself. PortName escapes the paths and starts each message that names
 * a port, while a finished reason is passed on unchanged.
 */
#include "tools/flash/FlashMessages.h"

#include "cli/DisplayText.h"
#include "serial/PortFailureText.h"
#include "tools/flash/DeviceResult.h"

namespace {

std::string PortName(const TFlashPort &port)
{
    std::string name = EscapeForDisplay(port.Given);
    // The raw texts are compared, before escaping. COM1 mapped to /dev/ttyS0 is shown as "COM1
    // (/dev/ttyS0)", a path given as such just once.
    if (port.Device != port.Given)
        name += " (" + EscapeForDisplay(port.Device) + ")";
    return name;
}

}  // namespace

std::string PortOpenFailureReason(const TFlashPort &port, TPortError error, int systemError)
{
    return PortFailureReason({error, systemError}, port.Device);
}

std::string PortOpenFailureText(const TFlashPort &port, TPortError error, int systemError)
{
    return PortName(port) + ": cannot open: " + PortOpenFailureReason(port, error, systemError);
}

std::string UpdateFailureReason(const TUpdateOutcome &outcome, const std::string &causeText)
{
    const std::string_view code = ErrorCodeOf(outcome.FailedRequest);
    const std::string cause = causeText.empty() ? "" : ": " + causeText;
    // Both conditions must hold for a code to be named; otherwise the text below passes None in
    // place of the failed request. An empty causeText leaves out its colon too.
    if (outcome.Result == TUpdateResult::Aborted && !code.empty())
        return "update failed with " + std::string(code) + " at "
               + FailedStepText(outcome.FailedRequest, outcome.BlocksSent) + cause;
    return "update failed without an error code, " + FailedStepText(TUpdateRequest::None, outcome.BlocksSent)
           + cause;
}

std::string UpdateFailureText(const TFlashPort &port, const std::string &reason)
{
    return PortName(port) + ": " + reason;
}

std::string LatencyTimerWarningText(const TFlashPort &port, int latencyMs)
{
    return PortName(port) + ": warning: the adapter's latency timer stays at " + std::to_string(latencyMs)
           + " ms (the driver refused low-latency mode); every answer waits for it, so the update takes"
             " about twice as long; writing 1 to its latency_timer in sysfs shortens it";
}
