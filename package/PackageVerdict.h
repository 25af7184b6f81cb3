#pragma once
// One answer about a package for every tool that checks one (kvn verify,
// korvana-flash --verify-only and its records): whether its trailer matches,
// what became of its signature and which key the signature names.

#include "package/PackageInspect.h"
#include "package/SignatureCheck.h"

#include <optional>
#include <string>
#include <string_view>

enum class TSignatureState {
    Good,        // verified against a trusted key
    Bad,         // it does not verify: a wrong signature, an unknown key, a malformed or unreadable .sig
    None,        // no PACKAGE.kvn.sig
    NotChecked,  // no key is trusted, so no signature is asked for
};

struct TPackageVerdict {
    std::optional<bool> TrailerMatches;  // none when the file could not be read
    TSignatureState Signature = TSignatureState::NotChecked;
    std::string SignerKeyId;      // the key the signature names, when it could be read
    std::string SignatureDetail;  // in words, naming the files
};

// The verdict on a load: the trailer as the chain found it or, for a
// package its signature check refused before the chain summed it, over its
// stored bytes; the signature from check, NotChecked without one. loaded is
// false when the file could not be read at all.
TPackageVerdict PackageVerdictOf(const TLoadedPackage &package, bool loaded,
                                 const std::optional<TSignatureCheck> &check);

// "good", "bad", "none", "not-checked": the records' words.
std::string_view SignatureStateName(TSignatureState state);

// The report's lines after the package's own:
//   signature: good (good signature by key 0123456789abcdef ('…/vendor.pub'))
//   signer: 0123456789abcdef
// "signature: not checked (no key is trusted)" without trusted keys; no
// signer line when the signature names none.
std::string SignatureReportText(const TPackageVerdict &verdict);
