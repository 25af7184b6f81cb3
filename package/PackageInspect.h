#pragma once
// A package file taken through the File action's steps, for tools that need
// to tell an unreadable file from a package whose trailer does not match.

#include "package/PackageLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TLoadedPackage {
    TPackageBuffer Buffer;
    TPackageSums Sums;
    std::uint64_t FileSize;
    std::size_t Loaded;  // bytes the load read
    bool Valid;          // trailer matched; the buffer is then descrambled
};

// Why a load that read fewer than PackageMinimumSize bytes does not verify.
inline constexpr const char *PackageTooShortText = "shorter than 250,152 bytes";

// Loads the file, sums and verifies it and, when the trailer matches,
// descrambles it. Returns an error text (naming the file) when the file is
// missing, not a regular file or cannot be read; empty on success.
std::string LoadPackage(const std::string &fileName, TLoadedPackage &package);
