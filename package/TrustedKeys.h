#pragma once
// The keys a package must be signed with: the .pub files of the trust
// folders. While any trusted key exists, the window and the flasher accept
// only a package whose signature verifies against one of them; without one,
// every package is taken as before.

#include "package/PackageSignature.h"

#include <string>
#include <vector>

struct TTrustedKey {
    TPublicKey Key;
    std::string File;
};

struct TTrustedKeys {
    std::vector<std::string> Folders;  // looked in, in this order
    std::vector<TTrustedKey> Keys;
    // Each names its file or folder: a key file that cannot be read or is
    // malformed, a folder that exists but cannot be read.
    std::vector<std::string> Problems;

    // A key or a problem was found. A malformed key, or a folder that could
    // not be read, may hold the key that was meant to be trusted: signatures
    // are then required as well, and nothing passes that no readable key signed.
    bool Required() const { return !Keys.empty() || !Problems.empty(); }
};

// /etc/korvana/trusted-keys and the user's own, korvana/trusted-keys under
// $XDG_CONFIG_HOME (~/.config when that is not set).
std::vector<std::string> DefaultTrustFolders();

// Every NAME.pub in the folders, in name order within each folder; other
// files and hidden names are passed over. A folder that does not exist holds
// no key.
TTrustedKeys LoadTrustedKeys(const std::vector<std::string> &folders);
