#pragma once
// Whether a package is the one its vendor signed: the signature file beside
// it, checked against the trusted keys over the very bytes the load read.

#include "package/PackageInspect.h"
#include "package/TrustedKeys.h"

#include <string>
#include <string_view>

enum class TSignatureVerdict {
    Good,
    Missing,       // no PACKAGE.kvn.sig
    Unreadable,    // the .sig is a symlink, a directory, too large or cannot be read
    Malformed,     // the .sig is not a signature file
    UnknownKey,    // signed by a key that is not trusted
    Bad,           // the signature does not match the package
    TooLong,       // the file holds more than the load reads, so no signature can cover it
    NoUsableKey,   // signatures are required, but no trusted key could be read
    TrustRefused,  // a trust location is refused (Refusal says which and why): nothing passes
};

struct TSignatureCheck {
    TSignatureVerdict Verdict = TSignatureVerdict::Missing;
    std::string KeyId;      // the signer the .sig names, when it could be read
    std::string KeyFile;    // the trusted key that verified it
    std::string Detail;     // why, naming the files, for the command-line tools
    TTrustRefusal Refusal;  // the first refused trust location, for TrustRefused
};

// PACKAGE.kvn.sig for PACKAGE.kvn.
std::string SignatureFileOf(const std::string &packageFile);

// Checks the signature of packageFile over loadedBytes, the bytes its load
// read, against the trusted keys; while a trust location is refused, no
// package passes, signed or not. fileIsLonger tells that the file had more
// bytes than the load read (the load reads one byte past its buffer to know).
// The .sig is never followed when it is a symlink.
TSignatureCheck CheckSignature(const std::string &packageFile, std::string_view loadedBytes,
                               bool fileIsLonger, const TTrustedKeys &trusted);

// The load chain's check of the stored bytes for packageFile: none while the
// trusted keys require no signature, so every package loads as before;
// otherwise the package's signature must verify, and check receives the
// verdict. check must outlive the load.
TStoredBytesCheck SignatureRequirement(const std::string &packageFile, const TTrustedKeys &trusted,
                                       TSignatureCheck &check);

// One short line saying why a package was refused, for the window's log:
// Windows-1251 bytes, as the log's other lines; empty for Good.
std::string SignatureRefusalText(const TSignatureCheck &check);
