#pragma once
// The keys a package must be signed with: the .pub files of the trust
// folders. While any trusted key exists, the window and the flasher accept
// only a package whose signature verifies against one of them; without one,
// every package is taken as before. A trust folder, a folder above it or a
// key file that someone else could change (TrustLocation.h) is refused, and
// with it every package: refused trust never means that no signature is
// needed.

#include "package/PackageSignature.h"
#include "package/TrustLocation.h"

#include <string>
#include <vector>

struct TTrustedKey {
    TPublicKey Key;
    std::string File;
};

struct TTrustedKeys {
    std::vector<std::string> Folders;  // looked in, in this order
    std::vector<TTrustedKey> Keys;
    // Each names its file: a key file that cannot be read or is malformed.
    std::vector<std::string> Problems;
    // Places keys may not be taken from: while there is one, no package passes.
    std::vector<TTrustRefusal> Refused;

    // A key, a problem or a refusal was found. A malformed key may be the one
    // that was meant to be trusted: signatures are then required as well, and
    // nothing passes that no readable key signed.
    bool Required() const { return !Keys.empty() || !Problems.empty() || !Refused.empty(); }
};

// /etc/korvana/trusted-keys and the user's own, korvana/trusted-keys under
// $XDG_CONFIG_HOME (~/.config when that is not set).
std::vector<std::string> DefaultTrustFolders();

// Every NAME.pub in the folders, in name order within each folder; other
// files and hidden names are passed over. A folder that does not exist holds
// no key; one that exists and is not a safe folder (a dangling link on the
// way, not a folder, unreadable, or its owner or mode) is refused, as is a
// .pub that is a symbolic link or that its owner or mode makes unsafe.
TTrustedKeys LoadTrustedKeys(const std::vector<std::string> &folders);

// For a folder given on the command line with --trust: empty when it is a
// folder that can be opened, else why not (missing, a dangling link, not a
// folder, unreadable), naming it.
std::string GivenTrustFolderError(const std::string &folder);
