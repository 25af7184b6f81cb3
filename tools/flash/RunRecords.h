#pragma once
// The JSON Lines records of a run besides the devices' own: the package
// (--verify-only --json, and inside the summary), a listed port
// (--list-ports --json) and the summary that ends an update's output.
//   {"record":"package","path":"fw.kvn","size":250152,"sha256":"…","valid":true,…}
//   {"record":"port","path":"/dev/ttyUSB0","kind":"USB serial",…,"access":"may open"}
//   {"record":"summary","version":"1.4.0","package":{…},"counts":{"updated":2,…},"exitStatus":4}

#include "package/PackageIdentity.h"
#include "package/PackageInspect.h"
#include "serial/SerialDevices.h"
#include "tools/flash/DeviceResult.h"
#include "tools/flash/FlashOptions.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// --verify-only --json: the package's identity (from the load's one read), whether its trailer matched,
// and for a valid one its parameter bytes, notes (one string a line, control
// bytes escaped) and banner.
std::string PackageRecordJson(const TPackageIdentity &identity, const TLoadedPackage &package);

// --list-ports --json: one listed device or by-id link.
std::string PortRecordJson(const TListedPort &port);

// The summary after the device records.
std::string SummaryRecordJson(const TPackageIdentity &package, std::span<const TDeviceResult> results,
                              int exitStatus);

// The port's /dev/serial/by-id name, from the serial layer's listing: the
// port itself when it is such a link, else the first link that leads to the
// same device; empty when none does.
std::string ByIdNameOf(const TFlashPort &port, const std::vector<TListedPort> &listed,
                       const TDeviceTree &tree);
