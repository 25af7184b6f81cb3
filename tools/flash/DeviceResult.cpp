#include "tools/flash/DeviceResult.h"

#include "cli/DisplayText.h"
#include "dialogue/UpdateSteps.h"
#include "tools/flash/JsonText.h"

#include <cmath>
#include <cstdio>

std::string_view OutcomeName(TDeviceOutcome outcome)
{
    switch (outcome) {
    case TDeviceOutcome::Updated: return "updated";
    case TDeviceOutcome::PortFailed: return "port-failed";
    case TDeviceOutcome::DeviceFailed: return "device-failed";
    case TDeviceOutcome::Stopped: return "stopped";
    }
    return "device-failed";
}

TFlashExit ExitOf(const TDeviceResult &result)
{
    switch (result.Outcome) {
    case TDeviceOutcome::Updated: return TFlashExit::Updated;
    case TDeviceOutcome::PortFailed: return TFlashExit::PortFailed;
    case TDeviceOutcome::DeviceFailed: return TFlashExit::DeviceFailed;
    case TDeviceOutcome::Stopped: return ExitForSignal(result.StopSignal);
    }
    return TFlashExit::DeviceFailed;
}

std::optional<double> FirmwareBytesPerSecond(const TDeviceResult &result)
{
    if (result.Outcome != TDeviceOutcome::Updated || !(result.Seconds > 0))
        return std::nullopt;
    return static_cast<double>(FirmwareBytesToSend) / result.Seconds;
}

std::string DeviceResultJson(const TDeviceResult &result, std::string_view signerKeyId)
{
    std::string json = "{";
    json += "\"port\":" + JsonString(result.Port);
    json += ",\"outcome\":" + JsonString(OutcomeName(result.Outcome));
    json +=
        ",\"errorCode\":" + (result.ErrorCode.empty() ? std::string("null") : JsonString(result.ErrorCode));
    json += ",\"blocksConfirmed\":" + std::to_string(result.BlocksConfirmed);
    json += ",\"seconds\":" + JsonNumber(result.Seconds, 3);
    json += ",\"bytesPerSecond\":" + JsonNumber(FirmwareBytesPerSecond(result), 1);
    json += ",\"lateAnswers\":" + std::to_string(result.LateAnswers);
    json += ",\"signal\":"
            + (result.Outcome == TDeviceOutcome::Stopped ? JsonString(SignalName(result.StopSignal))
                                                         : std::string("null"));
    if (!signerKeyId.empty())
        json += ",\"signerKeyId\":" + JsonString(signerKeyId);
    json += "}";
    return json;
}

std::string SummaryLine(const TDeviceResult &result)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", result.Seconds);
    const std::string blocks = std::to_string(result.BlocksConfirmed) + " blocks";
    std::string line = EscapeForDisplay(result.Port) + ": ";
    switch (result.Outcome) {
    case TDeviceOutcome::Updated: {
        line += "updated, " + blocks + " in " + seconds;
        if (const auto rate = FirmwareBytesPerSecond(result))
            line += " (" + std::to_string(std::llround(*rate)) + " B/s)";
        break;
    }
    case TDeviceOutcome::PortFailed: line += "port not opened"; break;
    case TDeviceOutcome::DeviceFailed:
        line += "device failed";
        if (!result.ErrorCode.empty())
            line += " with " + result.ErrorCode;
        line += ", " + blocks + " confirmed in " + seconds;
        break;
    case TDeviceOutcome::Stopped:
        line += "stopped by " + std::string(SignalName(result.StopSignal)) + ", " + blocks + " confirmed in "
                + seconds;
        break;
    }
    if (result.LateAnswers > 0)
        line += ", late answers: " + std::to_string(result.LateAnswers);
    return line;
}

std::string_view ErrorCodeOf(TUpdateRequest request)
{
    const TUpdateErrorRow *row = UpdateErrorRow(request);
    return row ? row->Code : std::string_view();
}

std::string FailedStepText(TUpdateRequest request, std::uint32_t blocksSent)
{
    const std::string blocks = std::to_string(blocksSent);
    const TUpdateErrorRow *row = UpdateErrorRow(request);
    if (!row)
        return "after block " + blocks;
    // Appended, not "..." + string: gcc 12 at -O3 mistakes that for an overlapping copy.
    std::string letter = "\"";
    letter.append(row->Letter).append("\", ");
    // In the transfer, the block it came at says more than the request's purpose.
    if (request == TUpdateRequest::Block)
        return letter + "block " + blocks;
    if (request == TUpdateRequest::Checkpoint)
        return letter + "after block " + blocks;
    return letter + std::string(row->Meaning);
}
