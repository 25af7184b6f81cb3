#pragma once
// A package file taken through the File action's steps, for tools that need
// to tell an unreadable file from a package whose trailer does not match.

#include "package/PackageFile.h"
#include "package/PackageIdentity.h"
#include "package/PackageLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the File action's chain made of a chosen file.
enum class TPackageCheck {
    NotLoaded,  // the load broke off (an unexpected fault); nothing to report
    Refused,    // the check of the stored bytes refused it (its signature)
    Mismatch,   // the trailer does not match: "Некорректный файл !"
    Verified,   // the trailer matches and the buffer is descrambled: "OK."
};

// A check of the bytes the load read, as the file stores them, before
// anything else looks at them: stored is what the file gave (at most the
// buffer), fileIsLonger tells that the file holds more. False refuses the
// package.
using TStoredBytesCheck = std::function<bool(std::string_view stored, bool fileIsLonger)>;

// The File action's chain, the one home of it: loads the file into buffer
// (a file that cannot be read leaves the random fill, which then fails),
// runs storedCheck when one is given, sums it, verifies the trailer and,
// when it matches, descrambles it. read is what the one read of the file
// gave: the count of bytes loaded and the file's size and SHA-256, all from
// the bytes that were checked.
TPackageCheck LoadAndVerifyPackage(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                                   TPackageFileRead &read, const TStoredBytesCheck &storedCheck = {});

struct TLoadedPackage {
    TPackageBuffer Buffer;
    TPackageSums Sums;
    TPackageIdentity Identity;  // path, size and SHA-256, from the one read that was checked
    std::size_t Loaded;         // bytes the load read
    bool Valid;                 // trailer matched; the buffer is then descrambled
    bool Refused;               // the stored-bytes check refused it; not Valid then
};

// Why a load that read fewer than PackageMinimumSize bytes does not verify.
inline constexpr const char *PackageTooShortText = "shorter than 250,152 bytes";

// The same chain for tools, which also tell why a file cannot be read.
// Returns an error text (naming the file) when the file is missing, not a
// regular file or gives not one byte; empty on success.
std::string LoadPackage(const std::string &fileName, TLoadedPackage &package,
                        const TStoredBytesCheck &storedCheck = {});
