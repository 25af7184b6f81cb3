#include "tools/kvn/SignCommands.h"

#include "cli/DisplayText.h"
#include "package/PackageInspect.h"
#include "package/PackageReport.h"
#include "package/PackageSignature.h"
#include "package/PackageVerdict.h"
#include "package/SignatureCheck.h"
#include "package/SmallFile.h"
#include "package/TrustedKeys.h"
#include "protocol/Cp1251.h"
#include "tools/kvn/KvnCommands.h"
#include "tools/kvn/ToolFiles.h"

#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int Fail(int exitCode, const std::string &message)
{
    std::cerr << "kvn: " << message << '\n';
    return exitCode;
}

bool Exists(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string FolderList(const std::vector<std::string> &folders)
{
    std::string text;
    for (const std::string &folder : folders)
        text += (text.empty() ? "'" : ", '") + folder + "'";
    return text;
}

}  // namespace

int RunKeygen(const std::string &name)
{
    // NAME is the start of two file names: without a name of its own the keys
    // would be hidden files (".key", "dir/.pub") that no trust folder reads.
    if (name.empty())
        return Fail(KvnExitError, "keygen: the key name is empty; give a NAME for NAME.key and NAME.pub");
    if (name.back() == '/')
        return Fail(KvnExitError,
                    "keygen: '" + name + "' ends in '/', a folder; give a NAME for NAME.key and NAME.pub");
    const std::string keyFile = name + ".key";
    const std::string publicFile = name + ".pub";
    for (const std::string &file : {keyFile, publicFile})
        if (Exists(file))
            return Fail(KvnExitError, "'" + file + "' exists; kvn keygen never overwrites a key");

    const TKeyPair pair = MakeKeyPair();
    std::string error;
    if (!WriteNewFile(keyFile, FormatSecretKey(pair.Secret), 0600, error))
        return Fail(KvnExitError, error);
    if (!WriteNewFile(publicFile, FormatPublicKey(pair.Public), 0644, error)) {
        ::unlink(keyFile.c_str());
        return Fail(KvnExitError, error);
    }
    std::cout << "wrote " << keyFile << " (the secret key, mode 0600) and " << publicFile << "\n"
              << "key id: " << pair.Public.Id << "\n"
              << "A machine trusts the key once " << publicFile
              << " is in /etc/korvana/trusted-keys/ or ~/.config/korvana/trusted-keys/.\n";
    return KvnExitValid;
}

int RunSign(const std::string &keyFile, const std::string &packageFile)
{
    std::string text;
    std::string error;
    if (ReadSmallFile(keyFile, SignatureFileLimit, true, text, error) != TSmallFileStatus::Read)
        return Fail(KvnExitError, "key: " + error);
    const auto key = ParseSecretKey(text, error);
    if (!key)
        return Fail(KvnExitError, "key: '" + keyFile + "' is " + error);

    // Signed are the bytes the load reads, taken from that one read.
    std::string stored;
    bool longer = false;
    auto package = std::make_unique<TLoadedPackage>();
    error = LoadPackage(packageFile, *package, [&](std::string_view bytes, bool fileIsLonger) {
        stored.assign(bytes);
        longer = fileIsLonger;
        return true;
    });
    if (!error.empty())
        return Fail(KvnExitError, error);
    if (longer)
        return Fail(KvnExitInvalid, "'" + packageFile + "' is longer than "
                                        + std::to_string(PackageBufferSize)
                                        + " bytes, more than a load reads: no signature could cover it");
    if (!package->Valid)
        return Fail(KvnExitInvalid, "'" + packageFile + "': the trailer does not match, nothing signed");

    const std::string signatureFile = SignatureFileOf(packageFile);
    if (!WriteFileBytes(signatureFile, FormatSignature(SignBytes(*key, stored)), error))
        return Fail(KvnExitError, error);
    std::cout << "wrote " << signatureFile << " (key id " << key->Id << ")\n";
    return KvnExitValid;
}

int RunVerify(const std::string &packageFile, const std::vector<std::string> &trustFolders)
{
    // A --trust folder that is not there is a mistake on the command line.
    for (const std::string &folder : trustFolders)
        if (const std::string error = GivenTrustFolderError(folder); !error.empty())
            return Fail(KvnExitError, "verify: --trust: " + error);
    const TTrustedKeys trusted = LoadTrustedKeys(trustFolders.empty() ? DefaultTrustFolders() : trustFolders);
    for (const std::string &problem : trusted.Problems)
        std::cerr << "kvn: warning: " << problem << '\n';
    for (const TTrustRefusal &refusal : trusted.Refused)
        std::cerr << "kvn: refused: " << refusal.Reason << '\n';
    // Without a trusted key there is nothing to check a signature against;
    // the package is reported all the same.
    const bool checked = !trusted.Keys.empty() || !trusted.Refused.empty();

    TSignatureCheck check;
    auto package = std::make_unique<TLoadedPackage>();
    const std::string error =
        LoadPackage(packageFile, *package, [&](std::string_view bytes, bool fileIsLonger) {
            if (!checked)
                return true;
            check = CheckSignature(packageFile, bytes, fileIsLonger, trusted);
            return check.Verdict == TSignatureVerdict::Good;
        });
    if (!error.empty())
        return Fail(checked ? KvnExitBadSignature : KvnExitNoTrustedKey, error);
    // The same answer as korvana-flash --verify-only: the package, then its signature.
    const TPackageVerdict verdict =
        PackageVerdictOf(*package, true, checked ? std::optional(check) : std::nullopt);
    std::cout << PackageReportText(EscapeForDisplay(packageFile), *package, [](std::string_view line) {
        return EscapeForDisplay(Cp1251ToUtf8(line));
    }) << SignatureReportText(verdict);
    if (!checked)
        return Fail(KvnExitNoTrustedKey, "no trusted key to check against: no readable .pub file in "
                                             + FolderList(trusted.Folders));
    if (!trusted.Refused.empty())
        return Fail(KvnExitBadSignature,
                    "'" + packageFile + "': not checked while a trust location is refused");
    if (check.Verdict != TSignatureVerdict::Good)
        return Fail(KvnExitBadSignature,
                    "'" + packageFile + "': " + check.Detail
                        + (verdict.TrailerMatches.value_or(false) ? "" : ", and the trailer does not match"));
    if (!package->Valid)
        return Fail(KvnExitBadSignature,
                    "'" + packageFile + "': " + check.Detail + ", but the trailer does not match");
    return KvnExitGoodSignature;
}
