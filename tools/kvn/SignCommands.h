#pragma once
// kvn's signing commands: keygen, sign and verify. Each returns the exit code.

#include <string>
#include <vector>

// Exit codes of kvn verify.
inline constexpr int KvnExitGoodSignature = 0;
inline constexpr int KvnExitBadSignature = 1;  // bad, missing or unreadable, or the package is
inline constexpr int KvnExitNoTrustedKey = 2;  // no trusted key to check against

// NAME.key (mode 0600) and NAME.pub; neither is overwritten.
int RunKeygen(const std::string &name);

// PACKAGE.kvn.sig beside the package, made with the secret key.
int RunSign(const std::string &keyFile, const std::string &packageFile);

// Checks PACKAGE.kvn.sig against the trusted keys of trustFolders, or of the
// default folders when there are none.
int RunVerify(const std::string &packageFile, const std::vector<std::string> &trustFolders);
