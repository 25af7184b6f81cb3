/*
 * Turns the text of a match pattern into a matcher and asks it about plugged-in devices. Parse
 * sorts the pattern once into a USB id or a glob, and whether FUsbId is empty then tells Match
 * which way to go. Both ways look at links through ByIdName, so a link outside ByIdFolder never
 * names a device.
 */
#include "tools/flash/DeviceMatch.h"

#include <algorithm>
#include <cctype>
#include <fnmatch.h>
#include <string_view>

namespace {

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsHexDigits(std::string_view text)
{
    return text.size() == 4
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool IsUsbId(std::string_view text)
{
    return text.size() == 9 && text[4] == ':' && IsHexDigits(text.substr(0, 4))
           && IsHexDigits(text.substr(5));
}

// Empty both for a link outside the folder and for the bare folder, so callers need one test to
// skip either.
std::string_view ByIdName(std::string_view link)
{
    const std::string_view folder = ByIdFolder;
    return link.substr(0, folder.size()) == folder ? link.substr(folder.size()) : std::string_view();
}

std::optional<std::string> FirstByIdLink(const TDeviceEvent &device)
{
    for (const std::string &link : device.Links)
        if (!ByIdName(link).empty())
            return link;
    return std::nullopt;
}

}  // namespace

std::optional<TDeviceMatch> TDeviceMatch::Parse(const std::string &pattern, std::string &problem)
{
    if (pattern.empty()) {
        problem = "needs a glob on the /dev/serial/by-id name or a VID:PID such as 0403:6001";
        return std::nullopt;
    }
    TDeviceMatch match;
    match.FPattern = pattern;
    // Tested first, so 0403:6001 is not taken for a glob; 0403:600 is a digit short and becomes
    // one.
    if (IsUsbId(pattern)) {
        match.FUsbId = LowerCase(pattern);
    } else if (pattern.find('/') != std::string::npos && pattern.rfind(ByIdFolder, 0) != 0) {
        // Only the by-id links carry names that stay with the adapter.
        problem = "a path must lie in " + std::string(ByIdFolder);
        return std::nullopt;
    }
    return match;
}

std::optional<std::string> TDeviceMatch::Match(const TDeviceEvent &device) const
{
    if (!FUsbId.empty()) {
        if (LowerCase(device.UsbId) != FUsbId)
            return std::nullopt;
        // A device with no by-id link still qualifies here, since its USB id alone decided.
        return FirstByIdLink(device).value_or(device.Node);
    }
    const bool wholePath = FPattern.find('/') != std::string::npos;
    for (const std::string &link : device.Links) {
        const std::string_view name = ByIdName(link);
        if (name.empty())
            continue;
        const std::string subject = wholePath ? link : std::string(name);
        // The glob must cover the whole subject: FTDI alone does not match usb-FTDI_x, *FTDI*
        // does.
        if (::fnmatch(FPattern.c_str(), subject.c_str(), 0) == 0)
            return link;
    }
    return std::nullopt;
}
