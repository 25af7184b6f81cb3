/*
 * Turns the result of one device's run into what is reported about it: the exit status, the JSON
 * record, the summary line and the wording of a failed request. The functions keep no state
 * between calls. DeviceRun.cpp uses ErrorCodeOf and FailureCauseText while it fills a
 * TDeviceResult, and DeviceResultJson and SummaryLine format the filled result. Texts from the
 * device arrive as Windows-1251 and pass through DeviceText before they go into a record or a
 * message.
 */
#include "tools/flash/DeviceResult.h"

#include "cli/DisplayText.h"
#include "dialogue/UpdateSteps.h"
#include "korvana/Version.h"
#include "protocol/Cp1251.h"
#include "tools/flash/DeviceLogFile.h"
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
    // Reached only by a value outside the enumeration. With no default in the switch, the compiler
    // can warn when a new outcome is left out.
    return "device-failed";
}

TFlashExit ExitOf(const TDeviceResult &result)
{
    switch (result.Outcome) {
    case TDeviceOutcome::Updated: return TFlashExit::Updated;
    case TDeviceOutcome::PortFailed: return TFlashExit::PortFailed;
    case TDeviceOutcome::DeviceFailed: return TFlashExit::DeviceFailed;
    // The exit status of a stopped run depends on the signal, so StopSignal must be set whenever
    // Outcome is Stopped.
    case TDeviceOutcome::Stopped: return ExitForSignal(result.StopSignal);
    }
    return TFlashExit::DeviceFailed;
}

std::optional<double> FirmwareBytesPerSecond(const TDeviceResult &result)
{
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // times, before the division. With 122,880 bytes, 60 seconds give 2048 bytes per second.
    if (result.Outcome != TDeviceOutcome::Updated || !(result.Seconds > 0))
        return std::nullopt;
    return static_cast<double>(FirmwareBytesToSend) / result.Seconds;
}

namespace {

std::string JsonStringOrNull(std::string_view text)
{
    // An empty text becomes the bare word null, so a reader of the record can tell an absent value
    // from a string.
    return text.empty() ? std::string("null") : JsonString(text);
}

// A text the device sent: UTF-8 of its Windows-1251, cut at a NUL as the
// window's log cuts it, control bytes escaped.
std::string DeviceText(std::string_view cp1251)
{
    // The cut is made on the raw bytes; with no NUL, find gives npos and the whole text is kept.
    // Escaping comes last so that it works on UTF-8 and not on Windows-1251 bytes.
    return EscapeForDisplay(Cp1251ToUtf8(cp1251.substr(0, cp1251.find('\0'))));
}

std::string_view CauseName(TFailureCause cause)
{
    switch (cause) {
    case TFailureCause::NoAnswer: return "no-answer";
    case TFailureCause::OtherAnswer: return "other-answer";
    case TFailureCause::HungUp: return "hung-up";
    case TFailureCause::None: break;
    }
    // None has no name; its empty view becomes null in the record.
    return {};
}

std::string IdentityJson(const std::array<std::string, 5> &items)
{
    // Names and items are paired by index, so this order must stay that of the identity array, or
    // values appear under the wrong key.
    static constexpr std::array<std::string_view, 5> Names{"name", "manufacturer", "date", "batch",
                                                           "serialNumber"};
    std::string json = "{";
    for (std::size_t i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + JsonString(Names[i]) + ":" + JsonString(DeviceText(items[i]));
    return json + "}";
}

}  // namespace

std::string FailureCauseText(TFailureCause cause, std::string_view cp1251Answer)
{
    switch (cause) {
    case TFailureCause::NoAnswer: return "no answer within 2500 ms";
    case TFailureCause::OtherAnswer: return "the device answered \"" + DeviceText(cp1251Answer) + "\"";
    case TFailureCause::HungUp: return "the line hung up (the device went away)";
    case TFailureCause::None: break;
    }
    return {};
}

std::string DeviceResultJson(const TDeviceResult &result, const TRecordContext &context)
{
    // Every later field brings its own leading comma, which lets an optional field drop out
    // without leaving a stray one.
    std::string json = "{\"record\":\"device\"";
    json += ",\"port\":" + JsonString(result.Port);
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
    json += ",\"byId\":" + JsonStringOrNull(result.ById);
    json += ",\"step\":" + (result.Step ? JsonString(UpdateStepName(*result.Step)) : std::string("null"));
    json += ",\"reason\":" + JsonStringOrNull(result.Reason);
    json += ",\"cause\":" + JsonStringOrNull(CauseName(result.Cause));
    // Chosen by the cause and not by whether the text is empty: a device that answered with an
    // empty text gives "", while null says that there was no such answer.
    json += ",\"answer\":"
            + (result.Cause == TFailureCause::OtherAnswer ? JsonString(DeviceText(result.Answer))
                                                          : std::string("null"));
    json += ",\"started\":" + JsonString(UtcTimeText(result.Started));
    json += ",\"ended\":" + JsonString(UtcTimeText(result.Ended));
    json += ",\"identity\":" + (result.Identity ? IdentityJson(*result.Identity) : std::string("null"));
    // Left out altogether instead of written as null, so the field's presence itself says that a
    // signature was checked.
    if (!context.SignerKeyId.empty())
        json += ",\"signerKeyId\":" + JsonString(context.SignerKeyId);
    json += ",\"package\":" + PackageIdentityJson(context.Package);
    json += ",\"version\":" + JsonString(KorvanaVersion);
    json += ",\"host\":" + JsonString(EscapeForDisplay(context.Host));
    json += ",\"portDevice\":" + JsonStringOrNull(EscapeForDisplay(result.PortDevice));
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
        // The rate uses the unrounded seconds: 45.012 s is shown as "45.0 s" but gives 2729.9,
        // shown as 2730 B/s.
        if (const auto rate = FirmwareBytesPerSecond(result))
            line += " (" + std::to_string(std::llround(*rate)) + " B/s)";
        break;
    }
    case TDeviceOutcome::PortFailed: line += "port not opened"; break;
    case TDeviceOutcome::DeviceFailed:
        line += "device failed";
        // The code is empty when the failed request has no error row, and also in the result
        // RunDevice builds after an exception; that one reads "device failed, 0 blocks confirmed
        // in 0.0 s".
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
    // A request without a row gives an empty view, which ends up as a null errorCode in the
    // record.
    return row ? row->Code : std::string_view();
}

std::string FailedStepText(TUpdateRequest request, std::uint32_t blocksSent)
{
    const std::string blocks = std::to_string(blocksSent);
    const TUpdateErrorRow *row = UpdateErrorRow(request);
    // Without a row there is neither letter nor meaning to show, so the position alone is told:
    // "after block 200".
    if (!row)
        return "after block " + blocks;
    const std::string letter = "\"" + std::string(row->Letter) + "\", ";
    // In the transfer, the block it came at says more than the request's purpose.
    if (request == TUpdateRequest::Block)
        return letter + "block " + blocks;
    // A checkpoint comes between blocks, so the count names the last block sent before it; for a
    // block request it names the block itself.
    if (request == TUpdateRequest::Checkpoint)
        return letter + "after block " + blocks;
    return letter + std::string(row->Meaning);
}
