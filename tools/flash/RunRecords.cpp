/*
 * Builds a run's JSON records by appending fields in a fixed order: one record for the package,
 * one for a listed port and one for the summary. Strings are quoted by JsonString, and text that
 * may be missing goes through OptionalString, which writes null when it is empty. The records come
 * back without a line end, which is left to the caller. ByIdNameOf writes no JSON; it looks up a
 * port's by-id link in the listing.
 */
#include "tools/flash/RunRecords.h"

#include "cli/DisplayText.h"
#include "korvana/Version.h"
#include "package/BmpInfo.h"
#include "package/NotesText.h"
#include "package/PackageExtract.h"
#include "package/PackageReport.h"
#include "protocol/Cp1251.h"
#include "serial/PortFailureText.h"
#include "tools/flash/JsonText.h"

namespace {

std::string OptionalString(const std::string &text)
{
    // Escaped for display before JSON's own escaping, so the text stays escaped after a reader has
    // parsed it.
    return text.empty() ? std::string("null") : JsonString(EscapeForDisplay(text));
}

std::string_view AccessName(TPortAccess access)
{
    switch (access) {
    case TPortAccess::MayOpen: return "may open";
    case TPortAccess::NoPermission: return "no permission";
    case TPortAccess::Missing: return "not there";
    }
    return "not there";
}

}  // namespace

namespace {

std::string VerdictJson(const TPackageVerdict &verdict)
{
    // Begins with a comma because these fields continue an object that the caller has opened and
    // will close; at least one field must come before them.
    std::string json = ",\"trailer\":";
    // The first test asks whether there is a verdict on the trailer at all, the inner one what it
    // says; null is therefore not the same as "does-not-match".
    json += verdict.TrailerMatches ? JsonString(*verdict.TrailerMatches ? "matches" : "does-not-match")
                                   : std::string("null");
    json += ",\"signature\":" + JsonString(SignatureStateName(verdict.Signature));
    json += ",\"signerKeyId\":" + OptionalString(verdict.SignerKeyId);
    json += ",\"signatureDetail\":" + OptionalString(verdict.SignatureDetail);
    return json;
}

}  // namespace

std::string PackageRecordJson(const TPackageRecord &record, const std::string &reason)
{
    const TLoadedPackage *package = record.Package;
    // A refused package counts as invalid even when its own Valid is true. Past the branch below,
    // package is known not to be null, and the code there relies on it.
    const bool valid = package && package->Valid && !package->Refused;
    std::string json = "{\"record\":\"package\"";
    json += ",\"path\":" + JsonString(record.Identity.Path);
    json += ",\"size\":" + std::to_string(record.Identity.Size);
    json += ",\"sha256\":" + OptionalString(record.Identity.Sha256);
    json += std::string(",\"valid\":") + (valid ? "true" : "false");
    if (!valid) {
        const std::string trailerReason = package ? ShortLoadText(*package) : std::string();
        // The first text that is not empty wins: the caller's reason, then the load's own, then
        // the fixed one. An invalid package thus has a reason in every case.
        json += ",\"reason\":"
                + JsonString(EscapeForDisplay(!reason.empty()          ? reason
                                              : !trailerReason.empty() ? trailerReason
                                                                       : "the trailer does not match"));
        return json + VerdictJson(record.Verdict) + "}";
    }
    json += ",\"params\":" + JsonString(ParameterHexText(package->Sums, ""));
    // Notes come from whoever made the package: escaped as on the terminal.
    json += ",\"notes\":[";
    // Split first, so that each note line becomes one element of the array, then converted from
    // Windows-1251, as JsonString expects UTF-8.
    const std::vector<std::string> lines = SplitNoteLines(ExtractNotes(package->Buffer));
    for (std::size_t i = 0; i < lines.size(); ++i)
        json += (i ? "," : "") + JsonString(EscapeForDisplay(Cp1251ToUtf8(lines[i])));
    json += "]";
    const std::string banner = ExtractBanner(package->Buffer);
    json += ",\"banner\":{\"bytes\":" + std::to_string(banner.size());
    // The size is written even for an empty banner; the dimensions are left out, not null, when no
    // bitmap header can be read.
    if (const auto info = ReadBmpInfo(banner))
        json += ",\"width\":" + std::to_string(info->Width) + ",\"height\":" + std::to_string(info->Height)
                + ",\"bitsPerPixel\":" + std::to_string(info->BitsPerPixel);
    json += "}";
    json += VerdictJson(record.Verdict);
    // A valid package that is not sent all the same (all zero, a stop).
    if (!reason.empty())
        json += ",\"reason\":" + JsonString(EscapeForDisplay(reason));
    return json + "}";
}

std::string PortRecordJson(const TListedPort &port)
{
    std::string json = "{\"record\":\"port\"";
    json += ",\"path\":" + JsonString(port.Path);
    json += ",\"kind\":" + JsonString(PortKindText(port.Kind));
    json += ",\"target\":" + OptionalString(port.Target);
    json += ",\"byId\":" + OptionalString(port.ById);
    json += ",\"driver\":" + OptionalString(port.Driver);
    json += ",\"usbId\":" + OptionalString(port.UsbId);
    // A negative timer stands for no value and becomes null, while 0 is written as a number.
    json += ",\"latencyTimerMs\":"
            + (port.LatencyTimerMs >= 0 ? std::to_string(port.LatencyTimerMs) : std::string("null"));
    json += ",\"access\":" + JsonString(AccessName(port.Access));
    json += ",\"hint\":"
            + (port.Access == TPortAccess::NoPermission ? JsonString(PermissionHint(port.Group))
                                                        : std::string("null"));
    return json + "}";
}

std::string SummaryRecordJson(const TPackageIdentity &package, std::span<const TDeviceResult> results,
                              int exitStatus)
{
    // Each outcome listed here gets its key even when its count is 0, so the summaries all have
    // the same keys. An outcome added to the enum has to be added here too, or its devices are
    // missing from the counts.
    constexpr TDeviceOutcome Outcomes[] = {TDeviceOutcome::Updated, TDeviceOutcome::PortFailed,
                                           TDeviceOutcome::DeviceFailed, TDeviceOutcome::Stopped};
    std::string json = "{\"record\":\"summary\"";
    json += ",\"version\":" + JsonString(KorvanaVersion);
    json += ",\"package\":" + PackageIdentityJson(package);
    json += ",\"devices\":" + std::to_string(results.size());
    json += ",\"counts\":{";
    for (std::size_t i = 0; i < std::size(Outcomes); ++i) {
        std::size_t count = 0;
        // Each match adds 1: of three devices, two updated and one stopped, the counts are 2, 0, 0
        // and 1.
        for (const TDeviceResult &result : results)
            count += result.Outcome == Outcomes[i];
        json += (i ? "," : "") + JsonString(OutcomeName(Outcomes[i])) + ":" + std::to_string(count);
    }
    json += "},\"exitStatus\":" + std::to_string(exitStatus);
    return json + "}";
}

std::string ByIdNameOf(const TFlashPort &port, const std::vector<TListedPort> &listed,
                       const TDeviceTree &tree)
{
    // A search from position 0 can match only at the start, so this tests for a prefix. A port
    // given by its by-id link is returned as given, listed or not.
    if (port.Device.rfind(ByIdFolder, 0) == 0)
        return port.Device;
    // Resolved first, so that a port given by some other link still equals the listed device path.
    // By-id entries are passed over, as their path is the link and not the device. The result is
    // empty when the device is not listed or has no such link.
    const std::string device = tree.ResolvedPath(port.Device);
    for (const TListedPort &entry : listed)
        if (entry.Kind != TPortKind::ById && entry.Path == device)
            return entry.ById;
    return {};
}
