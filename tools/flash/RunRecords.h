#pragma once
// The JSON Lines records of a run besides the devices' own: the package
// (--verify-only --json, and inside the summary), a listed port
// (--list-ports --json) and the summary that ends an update's output.
//   {"record":"package","path":"fw.kvn","size":250152,"sha256":"…","valid":true,…}
//   {"record":"port","path":"/dev/ttyUSB0","kind":"USB serial",…,"access":"may open"}
//   {"record":"summary","version":"1.4.0","package":{…},"counts":{"updated":2,…},"exitStatus":4}

#include "package/PackageIdentity.h"
#include "package/PackageInspect.h"
#include "package/PackageVerdict.h"
#include "serial/SerialDevices.h"
#include "tools/flash/DeviceResult.h"
#include "tools/flash/FlashOptions.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What a package record tells: the package as loaded (null when the file
// could not be read), its identity from the load's one read, and the answer
// about its trailer and signature.
struct TPackageRecord {
    const TLoadedPackage *Package = nullptr;
    TPackageIdentity Identity;
    TPackageVerdict Verdict;
};

// --verify-only --json, and the first line of a run that sent nothing: the
// package's identity, whether it is valid (its trailer matched and it was
// taken), for a valid one its parameter bytes, notes (one string a line,
// control bytes escaped) and banner; then trailer ("matches",
// "does-not-match", null when unread), signature ("good", "bad", "none",
// "not-checked"), signerKeyId and signatureDetail. reason says why it is
// not taken: for an invalid package the trailer's reason unless given.
//   {"record":"package","path":"fw.kvn",…,"valid":false,"reason":"…","trailer":"matches",
//    "signature":"none","signerKeyId":null,"signatureDetail":"no signature: …"}
std::string PackageRecordJson(const TPackageRecord &record, const std::string &reason = {});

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
