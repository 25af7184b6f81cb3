#pragma once
// Which plugged-in devices a flashing station takes (--match): a glob on the
// device's /dev/serial/by-id name, or the USB adapter's VID:PID, so that a
// modem or a GPS on the same host is never flashed.

#include "serial/DeviceMonitor.h"

#include <optional>
#include <string>

class TDeviceMatch {
public:
    // "0403:6001" (four hex digits each, either case) matches the adapter's
    // USB id; anything else is a shell glob (fnmatch) on the by-id name,
    // "usb-FTDI_FT232R_*", or on the link's whole path when it holds a '/'.
    // Empty, or a glob that cannot name a by-id link: nullopt, with problem.
    static std::optional<TDeviceMatch> Parse(const std::string &pattern, std::string &problem);

    // Whether the device qualifies, and by which name it is shown: the
    // matching by-id link, else (matched by its USB id) its first by-id
    // link, else its node.
    std::optional<std::string> Match(const TDeviceEvent &device) const;

    const std::string &Pattern() const { return FPattern; }

private:
    std::string FPattern;
    std::string FUsbId;  // lower case; empty for a glob
};

// The folder of the by-id links: "/dev/serial/by-id/".
inline constexpr const char *ByIdFolder = "/dev/serial/by-id/";
