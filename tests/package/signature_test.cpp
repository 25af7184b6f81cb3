// Signed packages: the three file formats, the check of a package against
// its .sig beside it, and the trust folders.

#include "PackageTestSupport.h"

#include "package/PackageSignature.h"
#include "package/SignatureCheck.h"
#include "package/TrustedKeys.h"

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Works on its own copy of the text, so the caller's string stays as it was. Changing the lowest
// bit gives a different byte of the same length, 0x40 becoming 0x41 for example; at must be below
// text.size().
std::string Flipped(std::string text, std::size_t at)
{
    text[at] = static_cast<char>(text[at] ^ 0x01);
    return text;
}

TEST(SignatureFormat, EveryFileRoundTripsAndNamesItsKey)
{
    // A fixed key pins the id to a literal. The id checks further down compare the code with
    // itself and would hold under a different rule for ids too.
    TPublicKey fixed;
    for (std::size_t i = 0; i < fixed.Bytes.size(); ++i)
        fixed.Bytes[i] = static_cast<std::uint8_t>(i);
    // The first 8 bytes of SHA-256 over the bytes 00 01 .. 1F.
    EXPECT_EQ(KeyIdOf(fixed.Bytes), "630dcd2966c43366");

    const TKeyPair pair = MakeKeyPair();
    EXPECT_EQ(pair.Public.Id, KeyIdOf(pair.Public.Bytes));
    std::string error;
    const std::string publicText = FormatPublicKey(pair.Public);
    EXPECT_TRUE(publicText.starts_with("korvana-public-key 1\nkey-id " + pair.Public.Id + "\npublic-key "));
    const auto publicKey = ParsePublicKey(publicText, error);
    ASSERT_TRUE(publicKey) << error;
    EXPECT_EQ(publicKey->Bytes, pair.Public.Bytes);
    // The secret key goes out as text and the parsed copy does the signing below, so a match also
    // shows that the text form kept the key usable.
    const auto secretKey = ParseSecretKey(FormatSecretKey(pair.Secret), error);
    ASSERT_TRUE(secretKey) << error;
    EXPECT_EQ(secretKey->Id, pair.Public.Id);

    const TSignature signature = SignBytes(*secretKey, "package bytes");
    const std::string signatureText = FormatSignature(signature);
    EXPECT_TRUE(signatureText.starts_with("korvana-signature 1\nkey-id " + pair.Public.Id + "\nsignature "));
    const auto parsed = ParseSignature(signatureText, error);
    ASSERT_TRUE(parsed) << error;
    // Key and signature both come from parsed text here, so this one match covers all three
    // formats together.
    EXPECT_TRUE(SignatureMatches(*publicKey, *parsed, "package bytes"));
    // The last letter differs by a single bit, 0x73 against 0x53, which must be enough to break
    // the match.
    EXPECT_FALSE(SignatureMatches(*publicKey, *parsed, "package byteS"));
    EXPECT_FALSE(SignatureMatches(MakeKeyPair().Public, *parsed, "package bytes"));
}

TEST(SignatureFormat, AnythingButTheExactFormIsRefused)
{
    const TKeyPair pair = MakeKeyPair();
    const TKeyPair other = MakeKeyPair();
    const std::string good = FormatPublicKey(pair.Public);
    // The key's digits start behind the last space of the text, so header and key id keep their
    // case and the refusal must come from the key line. The cast to unsigned char is needed
    // because toupper is undefined for negative values.
    std::string upper = good;
    for (std::size_t i = good.rfind(' ') + 1; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string crlf;
    for (const char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // An id is 8 bytes written as 16 hex digits. Swapping it while the key stays leaves every line
    // well formed, so the parser has to work the id out from the key bytes to notice.
    std::string otherId = good;
    otherId.replace(otherId.find(pair.Public.Id), 16, other.Public.Id);
    // Each text is built from the good one, apart from the empty one, so that a single rule is
    // broken at a time. For the short key, cutting two characters takes the line end and one
    // digit, and the line end is put back: 63 digits remain of 64.
    const struct {
        const char *Name;
        std::string Text;
    } cases[] = {
        {"another version", "korvana-public-key 2" + good.substr(good.find('\n'))},
        {"a signature header", "korvana-signature 1" + good.substr(good.find('\n'))},
        {"upper-case hex", upper},
        {"CR LF line ends", crlf},
        {"no line end after the last line", good.substr(0, good.size() - 1)},
        {"a fourth line", good + "comment\n"},
        {"a key id that is not the key's", otherId},
        {"a key one digit short", good.substr(0, good.size() - 2) + "\n"},
        {"empty", ""},
        {"far too long", good + std::string(2000, 'a')},
    };
    for (const auto &c : cases) {
        // A new string for each case, so that a message left by the case before cannot satisfy the
        // check of the text.
        std::string error;
        EXPECT_FALSE(ParsePublicKey(c.Text, error)) << c.Name;
        EXPECT_TRUE(error.starts_with("not a public key")) << c.Name << ": " << error;
    }
    // A secret key whose public half is another key's.
    std::string error;
    // The public half lies from byte 32 on in the secret key's bytes. Only that half is replaced,
    // and the formatter writes the mixture out without complaint, so it is the parser that must
    // find the halves do not belong together.
    TSecretKey mixed = pair.Secret;
    std::copy(other.Public.Bytes.begin(), other.Public.Bytes.end(), mixed.Bytes.begin() + 32);
    EXPECT_FALSE(ParseSecretKey(FormatSecretKey(mixed), error));
    // This text is valid as a public key, so being well formed does not help a file offered as
    // another kind.
    EXPECT_FALSE(ParseSignature(good, error));
}

// A folder of packages and trust folders, with one trusted key.
class PackageSignatureTest : public ::testing::Test {
protected:
    // Leaves a state that passes: a trusted vendor key, a package and its matching .sig. The
    // package must be on disk before Sign, which reads it back from there. Each test gets a new
    // fixture, and so a new vendor key and folder.
    void SetUp() override
    {
        MakeFolder("trust");
        WriteKey("trust/vendor.pub", FVendor.Public);
        const auto package = BuildPackage(SamplePackageContents());
        // Kept in memory so that a test can put the package back after changing the file.
        FPackageBytes.assign(package.begin(), package.end());
        WriteFile(FDir.File("update.kvn"), FPackageBytes);
        Sign("update.kvn", FVendor);
    }

    // Folders and keys in the modes a careful administrator gives them,
    // whatever the umask.
    void MakeFolder(const std::string &name, mode_t mode = 0755)
    {
        // The umask takes bits away from a new folder's mode, so chmod sets the exact mode
        // afterwards. A folder that exists already is no error and gets the mode too. A failed
        // ASSERT here leaves this helper, not the test that called it.
        std::filesystem::create_directory(FDir.File(name));
        ASSERT_EQ(::chmod(FDir.File(name).c_str(), mode), 0);
    }
    void WriteKey(const std::string &name, const TPublicKey &key)
    {
        WriteFile(FDir.File(name), FormatPublicKey(key));
        ASSERT_EQ(::chmod(FDir.File(name).c_str(), 0644), 0);
    }

    // Signs what the file holds at this moment and replaces the .sig beside it. A test that
    // changes the package and wants a matching signature must call this after the change.
    void Sign(const std::string &name, const TKeyPair &keys)
    {
        WriteFile(FDir.File(name + ".sig"),
                  FormatSignature(SignBytes(keys.Secret, ReadFile(FDir.File(name)))));
    }

    // The load chain with the signature required by the trust folder.
    TSignatureCheck Load(const std::string &name, const std::vector<std::string> &folders = {})
    {
        // Without folders given, the fixture's own trust folder is used, which holds the vendor's
        // key unless the test has changed it.
        const TTrustedKeys trusted =
            LoadTrustedKeys(folders.empty() ? std::vector{FDir.File("trust")} : folders);
        // The requirement reports through this reference while the package loads, so check has to
        // outlive the LoadPackage call and is read after it.
        TSignatureCheck check;
        // One record serves all the loads of a test, so a refused package that follows a good one
        // must also clear what the good one left in Valid.
        TLoadedPackage &package = *FPackage;
        // A refused signature is not a load error: the returned text stays empty, and the refusal
        // shows in Refused and in the verdict.
        EXPECT_EQ(
            LoadPackage(FDir.File(name), package, SignatureRequirement(FDir.File(name), trusted, check)), "");
        EXPECT_EQ(package.Refused, check.Verdict != TSignatureVerdict::Good);
        EXPECT_EQ(package.Valid, check.Verdict == TSignatureVerdict::Good);
        return check;
    }

    TScratchDir FDir;
    TKeyPair FVendor = MakeKeyPair();
    std::string FPackageBytes;
    std::unique_ptr<TLoadedPackage> FPackage = std::make_unique<TLoadedPackage>();
};

TEST_F(PackageSignatureTest, OnlyTheSignedBytesWithATrustedKeyPass)
{
    // The untouched files must pass first; otherwise the refusals below could come from the
    // fixture and not from the change under test.
    const TSignatureCheck good = Load("update.kvn");
    EXPECT_EQ(good.Verdict, TSignatureVerdict::Good);
    EXPECT_EQ(good.KeyId, FVendor.Public.Id);
    EXPECT_EQ(good.KeyFile, FDir.File("trust/vendor.pub"));
    EXPECT_EQ(SignatureRefusalText(good), "");

    const std::string signature = ReadFile(FDir.File("update.kvn.sig"));
    // Counted from the end, this lands among the digits of the signature itself, behind the header
    // and the key id, so the id still names the vendor's key.
    const std::size_t signatureDigit = signature.size() - 10;
    const TKeyPair stranger = MakeKeyPair();
    struct TCase {
        const char *Name;
        std::function<void()> Change;
        TSignatureVerdict Verdict;
        // Windows-1251 bytes, with the same text in the comment beside each. Bad, Unreadable,
        // Malformed and TooLong share one wording, so the verdict has to be compared as well to
        // tell them apart.
        const char *Said;  // in the window's line
    };
    const TCase cases[] = {
        {"one byte of the package flipped",
         [&] { WriteFile(FDir.File("update.kvn"), Flipped(FPackageBytes, PackageImageOffset + 5)); },
         TSignatureVerdict::Bad,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"one digit of the signature flipped",
         [&] {
             std::string changed = signature;  // another hex digit, so that it still parses
             // Flipped would not do here: it turns 'a' into '`', which is no hex digit, and the
             // verdict would be Malformed instead of Bad. '0' becomes '1' and any other digit
             // becomes '0'.
             changed[signatureDigit] = changed[signatureDigit] == '0' ? '1' : '0';
             WriteFile(FDir.File("update.kvn.sig"), changed);
         },
         TSignatureVerdict::Bad,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"another package's signature",
         [&] {
             // A real signature by the trusted key, but over other bytes: the changed Params make
             // a different package. Copying needs overwrite_existing, because the good .sig is
             // already in place.
             auto contents = SamplePackageContents();
             contents.Params = {9, 9, 9, 9};
             WriteFile(FDir.File("other.kvn"), BuildPackage(contents));
             Sign("other.kvn", FVendor);
             std::filesystem::copy_file(FDir.File("other.kvn.sig"), FDir.File("update.kvn.sig"),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         TSignatureVerdict::Bad,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"signed by a key that is not trusted", [&] { Sign("update.kvn", stranger); },
         TSignatureVerdict::UnknownKey,
         "\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xEA\xEB\xFE\xF7" /* "Неизвестный ключ" */},
        {"no .sig", [&] { std::filesystem::remove(FDir.File("update.kvn.sig")); }, TSignatureVerdict::Missing,
         "\xCD\xE5\xF2 \xEF\xEE\xE4\xEF\xE8\xF1\xE8" /* "Нет подписи" */},
        {"the .sig a symlink to the good one",
         [&] {
             // The link leads to the good signature, so following it would give Good; the refusal
             // must come from its being a link.
             std::filesystem::rename(FDir.File("update.kvn.sig"), FDir.File("elsewhere.sig"));
             std::filesystem::create_symlink(FDir.File("elsewhere.sig"), FDir.File("update.kvn.sig"));
         },
         TSignatureVerdict::Unreadable,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"the .sig a directory",
         [&] {
             std::filesystem::remove(FDir.File("update.kvn.sig"));
             std::filesystem::create_directory(FDir.File("update.kvn.sig"));
         },
         TSignatureVerdict::Unreadable,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"the .sig not a signature", [&] { WriteFile(FDir.File("update.kvn.sig"), std::string("hello\n")); },
         TSignatureVerdict::Malformed,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"a byte after the buffer, signature over all of it",
         [&] {
             // Pads the file to PackageBufferSize + 1 bytes, whatever its length was. Sign then
             // covers the padded file, so the signature fits and the length alone is left as the
             // reason to refuse.
             WriteFile(FDir.File("update.kvn"),
                       FPackageBytes + std::string(PackageBufferSize + 1 - FPackageBytes.size(), 'x'));
             Sign("update.kvn", FVendor);
         },
         TSignatureVerdict::TooLong,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(FDir.File("update.kvn"), FPackageBytes);
        // An earlier case may have left a link or a directory under this name. Writing through the
        // link would change the file behind it, and a directory cannot be written as a file;
        // remove_all takes away either, and the link without its target.
        std::filesystem::remove_all(FDir.File("update.kvn.sig"));
        WriteFile(FDir.File("update.kvn.sig"), signature);
        c.Change();
        const TSignatureCheck check = Load("update.kvn");
        EXPECT_EQ(check.Verdict, c.Verdict) << check.Detail;
        EXPECT_TRUE(SignatureRefusalText(check).starts_with(c.Said)) << SignatureRefusalText(check);
        // The detail must name the file concerned; the name of the package is also part of the
        // name of its .sig, so one search covers both.
        EXPECT_NE(check.Detail.find("update.kvn"), std::string::npos) << check.Detail;
    }
}

TEST_F(PackageSignatureTest, TrustFoldersDecideWhetherASignatureIsRequired)
{
    MakeFolder("empty");
    MakeFolder("malformed");
    // The header is right, but the id is too short and the key line is absent. The chmod that
    // follows keeps a group-writable mode, possible under some umasks, from becoming the reason
    // for refusal.
    WriteFile(FDir.File("malformed/broken.pub"), std::string("korvana-public-key 1\nkey-id 00\n"));
    ASSERT_EQ(::chmod(FDir.File("malformed/broken.pub").c_str(), 0644), 0);
    WriteFile(FDir.File("malformed/notes.txt"), std::string("not a key, not looked at"));

    // No folder, or an empty one: no key, and every package loads as before.
    for (const std::string &folder : {FDir.File("missing"), FDir.File("empty")}) {
        const TTrustedKeys trusted = LoadTrustedKeys({folder});
        EXPECT_FALSE(trusted.Required()) << folder;
        EXPECT_TRUE(trusted.Problems.empty()) << folder;
        TSignatureCheck check;
        // The requirement tests as false when no check is to be made, so the load gets nothing to
        // call and check stays unused.
        EXPECT_FALSE(SignatureRequirement(FDir.File("update.kvn"), trusted, check)) << folder;
    }

    // A malformed key may be the one meant to be trusted: signatures stay
    // required, and nothing passes that no readable key signed.
    const TTrustedKeys malformed = LoadTrustedKeys({FDir.File("malformed")});
    EXPECT_TRUE(malformed.Required());
    EXPECT_TRUE(malformed.Keys.empty());
    // One problem, not two: the .txt file beside the broken key is passed over without a report.
    ASSERT_EQ(malformed.Problems.size(), 1u);
    EXPECT_NE(malformed.Problems[0].find("broken.pub' is not a public key"), std::string::npos)
        << malformed.Problems[0];
    // The signature is good and its key is simply not readable here. NoUsableKey keeps this apart
    // from UnknownKey, where there are keys but none of them signed.
    EXPECT_EQ(Load("update.kvn", {FDir.File("malformed")}).Verdict, TSignatureVerdict::NoUsableKey);
    // Beside a good key it is reported, and the good key still counts.
    const TTrustedKeys both = LoadTrustedKeys({FDir.File("malformed"), FDir.File("trust")});
    EXPECT_EQ(both.Keys.size(), 1u);
    EXPECT_EQ(both.Problems.size(), 1u);
    EXPECT_EQ(Load("update.kvn", {FDir.File("malformed"), FDir.File("trust")}).Verdict,
              TSignatureVerdict::Good);
}

// Root reads any folder, so the check runs in a child that is the user nobody.
// A folder that cannot be read may hold the key that was meant: it is
// refused, and with it every package; given with --trust it is a usage error.
TEST_F(PackageSignatureTest, AFolderThatCannotBeReadIsRefused)
{
    // The scratch folder is opened to all so that the child can get as far as trust; the mode 0700
    // set next makes trust itself the place where reading fails.
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(FDir.File("trust").c_str(), 0700), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must end through _exit on every path. Returning would run the rest of the test
    // program a second time and remove the scratch folder under the parent.
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        const TTrustedKeys trusted = LoadTrustedKeys({FDir.File("trust")});
        const std::string said = "trust folder '" + FDir.File("trust") + "' cannot be read";
        const bool named = trusted.Refused.size() == 1 && trusted.Refused[0].Fault == TTrustFault::Unreadable
                           && trusted.Refused[0].Reason.find(said) != std::string::npos;
        TSignatureCheck check;
        // The check is called directly, without package bytes, and must still say no: refused
        // trust folders decide before any content is looked at.
        const bool refused = SignatureRequirement(FDir.File("update.kvn"), trusted, check)("", false) == false
                             && check.Verdict == TSignatureVerdict::TrustRefused;
        // The exit code names the first thing that failed, as the child's own assertions would be
        // lost with it. If a package passed and the usage error was missing too, the code is 2,
        // not 3.
        const bool usage = GivenTrustFolderError(FDir.File("trust")).find(said) != std::string::npos;
        ::_exit(trusted.Required() && trusted.Keys.empty() && named ? (refused ? (usage ? 0 : 3) : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so this must hold before WEXITSTATUS
    // is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody; 1: not refused; 2: a package "
                                         "passed; 3: not a --trust error";
}

// A place that someone other than root and this user could change is
// refused with its path and reason, and every package with it, signed or not.
TEST_F(PackageSignatureTest, AnUnsafeTrustLocationRefusesEveryPackage)
{
    const bool root = ::geteuid() == 0;  // only root can give a file to another user
    struct TCase {
        const char *Name;
        std::function<void()> Make;  // from a safe trust/ with vendor.pub
        std::string Folder;          // given as the trust folder
        TTrustFault Fault;
        // The path the refusal must name, which can be the key or a folder above instead of the
        // folder given. Behind a link that leads nowhere it is the whole path as given, mnt/trust,
        // and not the link mnt.
        std::string AtFault;
        bool NeedsRoot = false;
    };
    const std::string trust = FDir.File("trust");
    const std::string key = FDir.File("trust/vendor.pub");
    // The sticky bit does not excuse the trust folder itself: with mode 01777 anyone can still add
    // a key file to it, although they cannot remove those of others.
    const std::vector<TCase> cases{
        {"folder writable by others", [&] { ::chmod(trust.c_str(), 0757); }, trust, TTrustFault::Writable,
         trust},
        {"folder writable by group", [&] { ::chmod(trust.c_str(), 0775); }, trust, TTrustFault::Writable,
         trust},
        {"folder sticky and open to all", [&] { ::chmod(trust.c_str(), 01777); }, trust,
         TTrustFault::Writable, trust},
        {"key writable by others", [&] { ::chmod(key.c_str(), 0646); }, trust, TTrustFault::Writable, key},
        {"key writable by group", [&] { ::chmod(key.c_str(), 0664); }, trust, TTrustFault::Writable, key},
        {"folder above writable by others",
         [&] {
             // The moved folder keeps its safe mode 0755, but whoever can write to the folder
             // above can rename it away and put another in its place.
             MakeFolder("open", 0777);
             std::filesystem::rename(trust, FDir.File("open/trust"));
         },
         FDir.File("open/trust"), TTrustFault::Writable, FDir.File("open")},
        {"key a symbolic link to a good key",
         [&] {
             std::filesystem::rename(key, FDir.File("vendor.pub"));
             std::filesystem::create_symlink(FDir.File("vendor.pub"), key);
         },
         trust, TTrustFault::KeyLink, key},
        {"folder a link that leads nowhere",
         [&] { std::filesystem::create_symlink(FDir.File("unmounted/trust"), FDir.File("link")); },
         FDir.File("link"), TTrustFault::Dangling, FDir.File("link")},
        {"folder behind a link that leads nowhere",
         [&] { std::filesystem::create_symlink(FDir.File("unmounted"), FDir.File("mnt")); },
         FDir.File("mnt/trust"), TTrustFault::Dangling, FDir.File("mnt/trust")},
        {"folder a file", [] {}, key, TTrustFault::NotAFolder, key},
        {"key owned by another user", [&] { ASSERT_EQ(::chown(key.c_str(), 65534, 65534), 0); }, trust,
         TTrustFault::ForeignOwner, key, true},
        {"folder owned by another user", [&] { ASSERT_EQ(::chown(trust.c_str(), 65534, 65534), 0); }, trust,
         TTrustFault::ForeignOwner, trust, true},
        {"folder above owned by another user",
         [&] {
             // The mode stays 0755, so the owner is the one thing wrong: an owner can change the
             // mode at will.
             MakeFolder("theirs");
             ASSERT_EQ(::chown(FDir.File("theirs").c_str(), 65534, 65534), 0);
             std::filesystem::rename(trust, FDir.File("theirs/trust"));
         },
         FDir.File("theirs/trust"), TTrustFault::ForeignOwner, FDir.File("theirs"), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Passes over a single case, so that the others still run without root.
        if (c.NeedsRoot && !root)
            continue;
        // Earlier cases move trust or its key elsewhere, change modes and owners, and leave links.
        // Everything they may have made goes, and the safe state is built anew before Make changes
        // it.
        for (const char *name : {"trust", "open", "theirs", "link", "mnt", "vendor.pub"})
            std::filesystem::remove_all(FDir.File(name));
        MakeFolder("trust");
        WriteKey("trust/vendor.pub", FVendor.Public);
        c.Make();
        const TTrustedKeys trusted = LoadTrustedKeys({c.Folder});
        // Must stop the test on failure, since the lines below read the first entry.
        ASSERT_EQ(trusted.Refused.size(), 1u);
        EXPECT_EQ(trusted.Refused[0].Fault, c.Fault) << trusted.Refused[0].Reason;
        EXPECT_EQ(trusted.Refused[0].Path, c.AtFault);
        EXPECT_NE(trusted.Refused[0].Reason.find("'" + c.AtFault + "'"), std::string::npos)
            << trusted.Refused[0].Reason;
        // update.kvn still carries the vendor's good signature, so the folder alone causes the
        // refusal.
        const TSignatureCheck check = Load("update.kvn", {c.Folder});
        EXPECT_EQ(check.Verdict, TSignatureVerdict::TrustRefused) << check.Detail;
        // "Доверенные ключи отвергнуты: ", then why and where
        EXPECT_TRUE(SignatureRefusalText(check).starts_with(
            "\xC4\xEE\xE2\xE5\xF0\xE5\xED\xED\xFB\xE5 \xEA\xEB\xFE\xF7\xE8 "
            "\xEE\xF2\xE2\xE5\xF0\xE3\xED\xF3\xF2\xFB: "))
            << SignatureRefusalText(check);
        EXPECT_TRUE(SignatureRefusalText(check).ends_with(" (" + c.AtFault + ")"))
            << SignatureRefusalText(check);
        // Another, safe folder beside it does not make it count less.
        MakeFolder("safe");
        // The safe folder holds the very key that signed the package and stands first in the list,
        // so by itself it would give Good.
        WriteKey("safe/vendor.pub", FVendor.Public);
        EXPECT_EQ(Load("update.kvn", {FDir.File("safe"), c.Folder}).Verdict, TSignatureVerdict::TrustRefused);
        std::filesystem::remove_all(FDir.File("safe"));
    }
}

// Safe places stay as they were: private or shared read-only folders and
// keys, a trust folder reached through a link, and root's sticky /tmp above.
TEST_F(PackageSignatureTest, SafeTrustLocationsKeepTheirKeys)
{
    const std::string trust = FDir.File("trust");
    const std::string key = FDir.File("trust/vendor.pub");
    const struct {
        const char *Name;
        std::function<void()> Make;
        std::string Folder;
    } cases[] = {
        {"shared read-only", [] {}, trust},
        {"private",
         [&] {
             ::chmod(trust.c_str(), 0700);
             ::chmod(key.c_str(), 0600);
         },
         trust},
        {"reached through a link", [&] { std::filesystem::create_symlink(trust, FDir.File("link")); },
         FDir.File("link")},
        {"a path with . and ..", [] {}, FDir.File("trust/../trust/.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the link and not the folder it leads to. The modes are set back as well, because
        // the private case leaves 0700 and 0600 behind.
        std::filesystem::remove_all(FDir.File("link"));
        ::chmod(trust.c_str(), 0755);
        ::chmod(key.c_str(), 0644);
        c.Make();
        const TTrustedKeys trusted = LoadTrustedKeys({c.Folder});
        // The text behind << is evaluated when the check fails, so the first entry is not read
        // while the list is empty.
        EXPECT_TRUE(trusted.Refused.empty()) << trusted.Refused[0].Reason;
        EXPECT_EQ(trusted.Keys.size(), 1u);
        EXPECT_EQ(Load("update.kvn", {c.Folder}).Verdict, TSignatureVerdict::Good);
        // The same place must also be accepted when it is given with --trust, where an empty text
        // means no error.
        EXPECT_EQ(GivenTrustFolderError(c.Folder), "");
    }
    // A .pub that is a FIFO is passed over unopened, so nothing waits on it.
    ASSERT_EQ(::mkfifo(FDir.File("trust/pipe.pub").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(FDir.File("trust/pipe.pub").c_str(), 0644), 0);
    // Opening a FIFO for reading waits for a writer, and there is none here: a loader that opened
    // it would hang the test instead of failing it.
    const TTrustedKeys withFifo = LoadTrustedKeys({trust});
    EXPECT_EQ(withFifo.Keys.size(), 1u);
    // The pipe is reported as a problem of its own, and the key beside it still counts.
    ASSERT_EQ(withFifo.Problems.size(), 1u);
    EXPECT_NE(withFifo.Problems[0].find("pipe.pub' is not a regular file"), std::string::npos)
        << withFifo.Problems[0];
    std::filesystem::remove(FDir.File("trust/pipe.pub"));

    // Above the trust folder, a sticky folder open to all, as /tmp: only the
    // owners of its entries can rename or remove them.
    MakeFolder("sticky", 01777);
    std::filesystem::rename(trust, FDir.File("sticky/trust"));
    // Sticky and open to all is accepted above the trust folder, while the same mode on the trust
    // folder itself is refused as Writable.
    EXPECT_EQ(Load("update.kvn", {FDir.File("sticky/trust")}).Verdict, TSignatureVerdict::Good);
}

// A --trust folder must be there: missing, a dangling link or a file is a
// mistake on the command line, not a folder without keys.
TEST_F(PackageSignatureTest, AGivenTrustFolderMustBeAFolder)
{
    // The target is not created in this test, so the link exists and what it names does not.
    std::filesystem::create_symlink(FDir.File("unmounted"), FDir.File("dangling"));
    // A path that goes on below a file, update.kvn/trust, must be reported as no folder and not as
    // missing.
    const struct {
        std::string Folder;
        const char *Said;
    } cases[] = {
        {FDir.File("missing"), "does not exist"},
        {FDir.File("dangling"), "is reached through a symbolic link that leads nowhere"},
        {FDir.File("update.kvn"), "is not a folder"},
        {FDir.File("update.kvn/trust"), "is not a folder"},
        {"", "does not exist"},
    };
    for (const auto &c : cases) {
        const std::string error = GivenTrustFolderError(c.Folder);
        // The folder appears in the message as it was given, followed by the reason, so the user
        // can find it on the command line.
        EXPECT_NE(error.find("trust folder '" + c.Folder + "' " + c.Said), std::string::npos) << error;
    }
    // Among the default folders, only one that is not there at all holds no key.
    EXPECT_TRUE(LoadTrustedKeys({FDir.File("missing")}).Refused.empty());
    EXPECT_FALSE(LoadTrustedKeys({FDir.File("missing")}).Required());
    // A link that leads nowhere is refused among the default folders too, and so asks for
    // signatures, where a missing folder leaves packages to load without them.
    EXPECT_EQ(LoadTrustedKeys({FDir.File("dangling")}).Refused.size(), 1u);
}

}  // namespace
