#pragma once
// What every device record of a run names besides the device itself, so
// that each line of a results file stands on its own: the package sent (the
// load's one read), the key that signed it, the tool's version and the host.

#include "package/PackageIdentity.h"

#include <string>

struct TRecordContext {
    TPackageIdentity Package;
    std::string SignerKeyId;  // the package's good signature; empty when none was checked
    std::string Host;         // this host's name
};

// {"path":…,"size":…,"sha256":…}
std::string PackageIdentityJson(const TPackageIdentity &package);

// gethostname()'s name; "localhost" when it has none.
std::string HostName();
