/*
 * Decides whether the bytes of a package are signed by a trusted key, and words the outcome as a
 * detail text for the tools and a short line for the log. CheckSignature reads and parses the .sig
 * file, finds the trusted key by the id the signature names, and verifies over the bytes it is
 * given; it does not open the package again, so the verdict concerns what was really loaded.
 * SignatureRequirement wraps this as a callback for the load, which lets only Good through.
 */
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
    // Fills check and returns a copy, so each exit below is one statement. Whatever KeyId or
    // KeyFile was set before the call goes along in the copy.
    auto verdict = [&check](TSignatureVerdict outcome, std::string detail) {
        check.Verdict = outcome;
        check.Detail = std::move(detail);
        return check;
    };
    const std::string sigFile = SignatureFileOf(packageFile);
    std::string text;
    std::string error;
    // Read is the one status that goes on past the switch. The false argument keeps a symlink from
    // being followed, so it arrives as NotAFile and ends as Unreadable.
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
    // Set before the remaining checks, so that the verdicts from here on name the signer;
    // SignatureRefusalText needs it for UnknownKey.
    check.KeyId = signature->KeyId;
    // Without this test an empty key list would run through the loop and be reported as
    // UnknownKey, hiding that the trust folders are the trouble.
    if (trusted.Keys.empty())
        return verdict(TSignatureVerdict::NoUsableKey, "no trusted key could be read to check against");
    // loadedBytes is then only the front part of the file. A signature matching that part would
    // say nothing about the rest, so no key is tried.
    if (fileIsLonger)
        return verdict(TSignatureVerdict::TooLong,
                       "'" + packageFile + "' is longer than " + std::to_string(PackageBufferSize)
                           + " bytes, more than the load reads: no signature covers it");
    // The first key with the signer's id decides, and a mismatch ends the search as Bad. A key
    // present in two trust folders is listed twice, and KeyFile then names the earlier one.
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
    // The strings are spelled byte by byte, so the encoding of this source file does not matter.
    // When editing them, note that a hex escape swallows all hex digits after it: a following
    // digit or letter from a to f has to start a new literal.
    switch (check.Verdict) {
    case TSignatureVerdict::Good: return {};
    case TSignatureVerdict::Missing:
        // "Нет подписи: принимаются только подписанные пакеты"
        return "\xCD\xE5\xF2 \xEF\xEE\xE4\xEF\xE8\xF1\xE8: \xEF\xF0\xE8\xED\xE8\xEC\xE0\xFE\xF2\xF1\xFF "
               "\xF2\xEE\xEB\xFC\xEA\xEE \xEF\xEE\xE4\xEF\xE8\xF1\xE0\xED\xED\xFB\xE5 "
               "\xEF\xE0\xEA\xE5\xF2\xFB";
    case TSignatureVerdict::Unreadable:
        // "Неверная подпись: файл .sig не удаётся прочитать"
        return "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC: \xF4\xE0\xE9\xEB .sig "
               "\xED\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC";
    case TSignatureVerdict::Malformed:
        // "Неверная подпись: файл .sig не является подписью"
        return "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC: \xF4\xE0\xE9\xEB .sig "
               "\xED\xE5 \xFF\xE2\xEB\xFF\xE5\xF2\xF1\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC\xFE";
    case TSignatureVerdict::UnknownKey:
        // "Неизвестный ключ: пакет подписан ключом <id>, которому нет доверия"
        return std::string(
                   "\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xEA\xEB\xFE\xF7: \xEF\xE0\xEA\xE5\xF2 "
                   "\xEF\xEE\xE4\xEF\xE8\xF1\xE0\xED \xEA\xEB\xFE\xF7\xEE\xEC ")
               + check.KeyId + ", \xEA\xEE\xF2\xEE\xF0\xEE\xEC\xF3 \xED\xE5\xF2 \xE4\xEE\xE2\xE5\xF0\xE8\xFF";
    // The id needs no conversion: ParseSignature lets through only ASCII hex digits, which are the
    // same bytes in Windows-1251.
    case TSignatureVerdict::Bad:
        // "Неверная подпись: пакет не тот, что был подписан"
        return "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC: \xEF\xE0\xEA\xE5\xF2 \xED\xE5 "
               "\xF2\xEE\xF2, \xF7\xF2\xEE \xE1\xFB\xEB \xEF\xEE\xE4\xEF\xE8\xF1\xE0\xED";
    case TSignatureVerdict::TooLong:
        // "Неверная подпись: файл длиннее пакета"
        return "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC: \xF4\xE0\xE9\xEB "
               "\xE4\xEB\xE8\xED\xED\xE5\xE5 \xEF\xE0\xEA\xE5\xF2\xE0";
    case TSignatureVerdict::NoUsableKey:
        // "Неизвестный ключ: ни один доверенный ключ не читается"
        return "\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xEA\xEB\xFE\xF7: \xED\xE8 \xEE\xE4\xE8\xED "
               "\xE4\xEE\xE2\xE5\xF0\xE5\xED\xED\xFB\xE9 \xEA\xEB\xFE\xF7 \xED\xE5 "
               "\xF7\xE8\xF2\xE0\xE5\xF2\xF1\xFF";
    }
    // Reached only with a value outside the enum, as each enumerator returns above.
    return {};
}

TStoredBytesCheck SignatureRequirement(const std::string &packageFile, const TTrustedKeys &trusted,
                                       TSignatureCheck &check)
{
    if (!trusted.Required())
        return {};
    // packageFile is copied, but trusted is held by reference like check, so both must live as
    // long as the callback. If the load never calls it, check keeps its earlier value, which is
    // Missing for a fresh one.
    return [packageFile, &trusted, &check](std::string_view stored, bool fileIsLonger) {
        check = CheckSignature(packageFile, stored, fileIsLonger, trusted);
        return check.Verdict == TSignatureVerdict::Good;
    };
}
