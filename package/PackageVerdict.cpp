/*
 * Combines what the load found with the optional signature check into one verdict, then words it
 * for the tools. StateOf narrows the detailed signature outcomes to the few states of the records,
 * while the check's own detail travels along for SignatureReportText.
 */
#include "package/PackageVerdict.h"

#include "package/PackageChecksum.h"

namespace {

TSignatureState StateOf(TSignatureVerdict verdict)
{
    // Only Good and Missing have states of their own; whatever else comes in ends as Bad, even a
    // value without a case here.
    switch (verdict) {
    case TSignatureVerdict::Good: return TSignatureState::Good;
    case TSignatureVerdict::Missing: return TSignatureState::None;
    case TSignatureVerdict::Unreadable:
    case TSignatureVerdict::Malformed:
    case TSignatureVerdict::UnknownKey:
    case TSignatureVerdict::Bad:
    case TSignatureVerdict::TooLong:
    case TSignatureVerdict::NoUsableKey:
    case TSignatureVerdict::TrustRefused: break;
    }
    return TSignatureState::Bad;
}

}  // namespace

TPackageVerdict PackageVerdictOf(const TLoadedPackage &package, bool loaded,
                                 const std::optional<TSignatureCheck> &check)
{
    TPackageVerdict verdict;
    // Without a load TrailerMatches stays empty, which is not the same as false. For a refused
    // package Valid says nothing about the trailer, so the stored bytes are summed here.
    if (loaded)
        verdict.TrailerMatches =
            package.Refused ? StoredTrailerMatches(package.Buffer, package.Loaded) : package.Valid;
    if (check) {
        verdict.Signature = StateOf(check->Verdict);
        verdict.SignerKeyId = check->KeyId;
        verdict.SignatureDetail = check->Detail;
    }
    return verdict;
}

std::string_view SignatureStateName(TSignatureState state)
{
    switch (state) {
    case TSignatureState::Good: return "good";
    case TSignatureState::Bad: return "bad";
    case TSignatureState::None: return "none";
    case TSignatureState::NotChecked: return "not-checked";
    }
    // Reached only by a value outside the enumerators.
    return "not-checked";
}

std::string SignatureReportText(const TPackageVerdict &verdict)
{
    std::string text = "signature: ";
    if (verdict.Signature == TSignatureState::NotChecked)
        text += "not checked (no key is trusted)";
    else
        text += std::string(SignatureStateName(verdict.Signature))
                + (verdict.SignatureDetail.empty() ? "" : " (" + verdict.SignatureDetail + ")");
    text += "\n";
    if (!verdict.SignerKeyId.empty())
        text += "signer: " + verdict.SignerKeyId + "\n";
    return text;
}
