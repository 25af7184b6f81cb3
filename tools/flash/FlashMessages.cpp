#include "tools/flash/FlashMessages.h"

#include "tools/flash/DeviceResult.h"
#include "tools/flash/DisplayText.h"
#include "tools/flash/PortListing.h"

#include <system_error>

namespace {

std::string PortName(const TFlashPort &port)
{
    std::string name = EscapeForDisplay(port.Given);
    if (port.Device != port.Given)
        name += " (" + EscapeForDisplay(port.Device) + ")";
    return name;
}

} // namespace

std::string PortOpenFailureText(const TFlashPort &port, TPortError error, int systemError)
{
    std::string reason;
    switch (error) {
    case TPortError::NotFound: reason = "not found"; break;
    case TPortError::AccessDenied: reason = "no permission; " + PermissionHint(DeviceGroupName(port.Device)); break;
    case TPortError::Busy: reason = "busy (another program has it open)"; break;
    case TPortError::NotATerminal: reason = "not a serial line"; break;
    default: reason = systemError != 0 ? std::system_category().message(systemError) : "the system refused it"; break;
    }
    return PortName(port) + ": cannot open: " + reason;
}

std::string UpdateFailureText(const TFlashPort &port, const TUpdateOutcome &outcome)
{
    const std::string_view code = ErrorCodeOf(outcome.FailedRequest);
    if (outcome.Result == TUpdateResult::urAborted && !code.empty())
        return PortName(port) + ": update failed with " + std::string(code) + " at "
               + FailedStepText(outcome.FailedRequest, outcome.BlocksSent);
    return PortName(port) + ": update failed without an error code, " + FailedStepText(TUpdateRequest::rqNone, outcome.BlocksSent);
}
