/*
 * Writes a package's identity as a JSON object, with null for a missing digest, and reads the
 * host's name.
 */
#include "tools/flash/RecordContext.h"

#include "cli/DisplayText.h"
#include "tools/flash/JsonText.h"

#include <climits>

#include <unistd.h>

std::string PackageIdentityJson(const TPackageIdentity &package)
{
    return "{\"path\":" + JsonString(package.Path) + ",\"size\":" + std::to_string(package.Size)
           + ",\"sha256\":"
           + (package.Sha256.empty() ? std::string("null") : JsonString(EscapeForDisplay(package.Sha256)))
           + "}";
}

std::string HostName()
{
    // Zeroed and one byte longer than gethostname is told, so the name ends in a NUL even when
    // cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}
