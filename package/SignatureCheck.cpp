/*
 * Decides whether a package passes its signature check and words the answer. SignatureRequirement
 * hands the load a callback, which runs CheckSignature on the stored bytes, leaves the full result
 * in the caller's check and returns a bare yes or no. CheckSignature goes from the trust locations
 * to the .sig file, the usable keys, the length and at last the signature itself, and the first
 * obstacle settles the verdict. SignatureRefusalText then turns that verdict into a log line, with
 * TrustRefusalText wording a refused trust location.
 */
#include "package/SignatureCheck.h"

#include "package/PackageLayout.h"
#include "package/SmallFile.h"

#include <algorithm>

std::string SignatureFileOf(const std::string &packageFile)
{
    return packageFile + ".sig";
}

TSignatureCheck CheckSignature(const std::string &packageFile, std::string_view loadedBytes,
                               bool fileIsLonger, const TTrustedKeys &trusted)
{
    TSignatureCheck check;
    // Works on the one check object and returns a copy of it, so whatever was filled in before the
    // call, such as KeyId or Refusal, goes out with the verdict.
    auto verdict = [&check](TSignatureVerdict outcome, std::string detail) {
        check.Verdict = outcome;
        check.Detail = std::move(detail);
        return check;
    };
    // Comes first, before the .sig is opened: one refused location stops every package, even if
    // another location holds the right key.
    if (!trusted.Refused.empty()) {
        // The window's log names just the first refusal; the detail for the command line joins the
        // reasons of them all with "; ".
        check.Refusal = trusted.Refused.front();
        std::string reasons;
        for (const TTrustRefusal &refusal : trusted.Refused)
            reasons += (reasons.empty() ? "" : "; ") + refusal.Reason;
        return verdict(TSignatureVerdict::TrustRefused, "refused trust: " + reasons);
    }
    const std::string sigFile = SignatureFileOf(packageFile);
    std::string text;
    std::string error;
    // The false keeps a symlink at the .sig path from being followed. Each error already names the
    // file, so only a short prefix is added. TooLarge counts as Malformed, because a real
    // signature file stays below the limit.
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
    // Set before the remaining tests, so that their verdicts, good or bad, can name the signer.
    check.KeyId = signature->KeyId;
    if (trusted.Keys.empty())
        return verdict(TSignatureVerdict::NoUsableKey, "no trusted key could be read to check against");
    // For a longer file loadedBytes is only its beginning, and a signature over that part would
    // say nothing about the rest. The test therefore stands before the comparison with the keys.
    if (fileIsLonger)
        return verdict(TSignatureVerdict::TooLong,
                       "'" + packageFile + "' is longer than " + std::to_string(PackageBufferSize)
                           + " bytes, more than the load reads: no signature covers it");
    // The id only picks the key; the signature must still verify with it. The first key with that
    // id decides, so a mismatch ends in Bad and does not go on to UnknownKey.
    for (const TTrustedKey &key : trusted.Keys) {
        if (key.Key.Id != signature->KeyId)
            continue;
        if (!SignatureMatches(key.Key, *signature, loadedBytes))
            return verdict(TSignatureVerdict::Bad, "bad signature: '" + sigFile + "' by key "
                                                       + signature->KeyId + " does not match '" + packageFile
                                                       + "'");
        // KeyFile is filled only here, after the signature has verified.
        check.KeyFile = key.File;
        return verdict(TSignatureVerdict::Good,
                       "good signature by key " + signature->KeyId + " ('" + key.File + "')");
    }
    return verdict(TSignatureVerdict::UnknownKey, "unknown key: '" + sigFile + "' is signed by key "
                                                      + signature->KeyId + ", which is not trusted");
}

namespace {

// Why a trust location was refused, in the window's words.
std::string TrustRefusalText(const TTrustRefusal &refusal)
{
    // "Доверенные ключи отвергнуты: "
    std::string text =
        "\xC4\xEE\xE2\xE5\xF0\xE5\xED\xED\xFB\xE5 \xEA\xEB\xFE\xF7\xE8 "
        "\xEE\xF2\xE2\xE5\xF0\xE3\xED\xF3\xF2\xFB: ";
    // The texts are written as bytes, so the log gets Windows-1251 whatever the encoding of this
    // source. A new fault needs a case here, or the line ends after the colon.
    switch (refusal.Fault) {
    case TTrustFault::None:
    case TTrustFault::Missing:
        text += "\xEF\xE0\xEF\xEA\xE8 \xEA\xEB\xFE\xF7\xE5\xE9 \xED\xE5\xF2";  // "папки ключей нет"
        break;
    case TTrustFault::Dangling:
        // "ссылка на папку ключей никуда не ведёт"
        text +=
            "\xF1\xF1\xFB\xEB\xEA\xE0 \xED\xE0 \xEF\xE0\xEF\xEA\xF3 \xEA\xEB\xFE\xF7\xE5\xE9 "
            "\xED\xE8\xEA\xF3\xE4\xE0 \xED\xE5 \xE2\xE5\xE4\xB8\xF2";
        break;
    case TTrustFault::NotAFolder:
        // "место ключей — не папка"
        text += "\xEC\xE5\xF1\xF2\xEE \xEA\xEB\xFE\xF7\xE5\xE9 \x97 \xED\xE5 \xEF\xE0\xEF\xEA\xE0";
        break;
    case TTrustFault::Unreadable:
        // "папку ключей не удаётся прочитать"
        text +=
            "\xEF\xE0\xEF\xEA\xF3 \xEA\xEB\xFE\xF7\xE5\xE9 \xED\xE5 \xF3\xE4\xE0\xB8\xF2\xF1\xFF "
            "\xEF\xF0\xEE\xF7\xE8\xF2\xE0\xF2\xFC";
        break;
    case TTrustFault::ForeignOwner:
        // "владелец — другой пользователь"
        text +=
            "\xE2\xEB\xE0\xE4\xE5\xEB\xE5\xF6 \x97 \xE4\xF0\xF3\xE3\xEE\xE9 "
            "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC";
        break;
    case TTrustFault::Writable:
        // "запись разрешена другим пользователям"
        text +=
            "\xE7\xE0\xEF\xE8\xF1\xFC \xF0\xE0\xE7\xF0\xE5\xF8\xE5\xED\xE0 \xE4\xF0\xF3\xE3\xE8\xEC "
            "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFF\xEC";
        break;
    case TTrustFault::KeyLink:
        // "файл ключа — символическая ссылка"
        text +=
            "\xF4\xE0\xE9\xEB \xEA\xEB\xFE\xF7\xE0 \x97 "
            "\xF1\xE8\xEC\xE2\xEE\xEB\xE8\xF7\xE5\xF1\xEA\xE0\xFF \xF1\xF1\xFB\xEB\xEA\xE0";
        break;
    }
    // The path only where its bytes read the same in the log's code page.
    const bool plain =
        std::all_of(refusal.Path.begin(), refusal.Path.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    // Bytes 0x20 to 0x7E mean the same in ASCII, UTF-8 and Windows-1251. A Cyrillic letter in a
    // UTF-8 path takes two bytes and would show as two wrong characters, so such a path is left
    // out. An empty path passes all_of, hence the second test.
    if (plain && !refusal.Path.empty())
        text += " (" + refusal.Path + ")";
    return text;
}

}  // namespace

std::string SignatureRefusalText(const TSignatureCheck &check)
{
    // A new verdict needs a case here: without one it falls through to the empty text, which
    // callers read as Good.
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
    // Depends on CheckSignature having stored the first refused location in Refusal together with
    // this verdict.
    case TSignatureVerdict::TrustRefused: return TrustRefusalText(check.Refusal);
    }
    return {};
}

TStoredBytesCheck SignatureRequirement(const std::string &packageFile, const TTrustedKeys &trusted,
                                       TSignatureCheck &check)
{
    // The empty result means that no check is made, and check is then left as the caller set it.
    if (!trusted.Required())
        return {};
    // packageFile is copied into the callback, but trusted and check are held by reference, so the
    // trusted keys too must outlive the load.
    return [packageFile, &trusted, &check](std::string_view stored, bool fileIsLonger) {
        // The load learns only pass or fail; the reason stays in check, where SignatureRefusalText
        // can word it afterwards.
        check = CheckSignature(packageFile, stored, fileIsLonger, trusted);
        return check.Verdict == TSignatureVerdict::Good;
    };
}
