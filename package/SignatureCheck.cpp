#include "package/SignatureCheck.h"

#include "package/PackageLayout.h"
#include "package/SmallFile.h"

std::string SignatureFileOf(const std::string &packageFile)
{
    return packageFile + ".sig";
}

TSignatureCheck CheckSignature(const std::string &packageFile, std::string_view loadedBytes,
                               bool fileIsLonger, const TTrustedKeys &trusted)
{
    TSignatureCheck check;
    auto verdict = [&check](TSignatureVerdict outcome, std::string detail) {
        check.Verdict = outcome;
        check.Detail = std::move(detail);
        return check;
    };
    const std::string sigFile = SignatureFileOf(packageFile);
    std::string text;
    std::string error;
    switch (ReadSmallFile(sigFile, SignatureFileLimit, false, text, error)) {
    case TSmallFileStatus::Read: break;
    case TSmallFileStatus::Missing: return verdict(TSignatureVerdict::Missing, "no signature: " + error);
    case TSmallFileStatus::TooLarge: return verdict(TSignatureVerdict::Malformed, "signature " + error);
    case TSmallFileStatus::NotAFile:
    case TSmallFileStatus::Unreadable: return verdict(TSignatureVerdict::Unreadable, "signature " + error);
    }
    const auto signature = ParseSignature(text, error);
    if (!signature)
        return verdict(TSignatureVerdict::Malformed, "signature '" + sigFile + "' is " + error);
    check.KeyId = signature->KeyId;
    if (trusted.Keys.empty())
        return verdict(TSignatureVerdict::NoUsableKey, "no trusted key could be read to check against");
    if (fileIsLonger)
        return verdict(TSignatureVerdict::TooLong,
                       "'" + packageFile + "' is longer than " + std::to_string(PackageBufferSize)
                           + " bytes, more than the load reads: no signature covers it");
    for (const TTrustedKey &key : trusted.Keys) {
        if (key.Key.Id != signature->KeyId)
            continue;
        if (!SignatureMatches(key.Key, *signature, loadedBytes))
            return verdict(TSignatureVerdict::Bad, "bad signature: '" + sigFile + "' by key "
                                                       + signature->KeyId + " does not match '" + packageFile
                                                       + "'");
        check.KeyFile = key.File;
        return verdict(TSignatureVerdict::Good,
                       "good signature by key " + signature->KeyId + " ('" + key.File + "')");
    }
    return verdict(TSignatureVerdict::UnknownKey, "unknown key: '" + sigFile + "' is signed by key "
                                                      + signature->KeyId + ", which is not trusted");
}

std::string SignatureRefusalText(const TSignatureCheck &check)
{
    switch (check.Verdict) {
    case TSignatureVerdict::Good: return {};
    case TSignatureVerdict::Missing: return "No signature: only signed packages are accepted";
    case TSignatureVerdict::Unreadable: return "Bad signature: its .sig file is not a file that can be read";
    case TSignatureVerdict::Malformed: return "Bad signature: its .sig file is not a signature";
    case TSignatureVerdict::UnknownKey:
        return "Unknown key: signed by " + check.KeyId + ", which is not trusted";
    case TSignatureVerdict::Bad: return "Bad signature: the package is not the one that was signed";
    case TSignatureVerdict::TooLong: return "Bad signature: the file is longer than a package";
    case TSignatureVerdict::NoUsableKey: return "Unknown key: no trusted key can be read";
    }
    return {};
}

TStoredBytesCheck SignatureRequirement(const std::string &packageFile, const TTrustedKeys &trusted,
                                       TSignatureCheck &check)
{
    if (!trusted.Required())
        return {};
    return [packageFile, &trusted, &check](std::string_view stored, bool fileIsLonger) {
        check = CheckSignature(packageFile, stored, fileIsLonger, trusted);
        return check.Verdict == TSignatureVerdict::Good;
    };
}
