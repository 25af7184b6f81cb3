#pragma once
// The package file as the records name it, taken from the one read of it
// that the load checked and descrambled: the window, the flasher and kvn
// all report these, never a second look at the path.

#include <cstddef>
#include <cstdint>
#include <string>

// A file is hashed up to this many bytes; a package is 250,152, so only a
// file that is no package gets near it.
inline constexpr std::uint64_t PackageHashLimit = 16 * 1024 * 1024;

struct TPackageIdentity {
    std::string Path;        // as given
    std::uint64_t Size = 0;  // bytes the read found in the file
    // 64 lower-case hex digits over every byte of the file, what sha256sum
    // prints; empty when the file could not be read to its end (missing,
    // not a regular file, a read error, or larger than PackageHashLimit).
    std::string Sha256;
};
