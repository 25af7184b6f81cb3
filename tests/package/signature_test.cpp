// Signed packages: the three file formats, the check of a package against
// its .sig beside it, and the trust folders.

#include "PackageTestSupport.h"

#include "package/PackageSignature.h"
#include "package/SignatureCheck.h"
#include "package/TrustedKeys.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Works on its own copy, so the caller's string stays as it was. Flipping the lowest bit is sure
// to give a different byte (0x61 becomes 0x60). `at` must be below the text's size.
std::string Flipped(std::string text, std::size_t at)
{
    text[at] = static_cast<char>(text[at] ^ 0x01);
    return text;
}

// Each key goes out to text and back, and the parsed secret key then signs for the parsed public
// key. A byte lost in either format would therefore also show in the signature checks at the end.
TEST(SignatureFormat, EveryFileRoundTripsAndNamesItsKey)
{
    // A key with known bytes pins the id itself. The generated pair below can only show that two
    // computations of the id agree.
    TPublicKey fixed;
    for (std::size_t i = 0; i < fixed.Bytes.size(); ++i)
        fixed.Bytes[i] = static_cast<std::uint8_t>(i);
    // The first 8 bytes of SHA-256 over the bytes 00 01 .. 1F.
    EXPECT_EQ(KeyIdOf(fixed.Bytes), "630dcd2966c43366");

    const TKeyPair pair = MakeKeyPair();
    EXPECT_EQ(pair.Public.Id, KeyIdOf(pair.Public.Bytes));
    std::string error;
    const std::string publicText = FormatPublicKey(pair.Public);
    // The key is made at run time, so only the part ahead of its digits can be written out here:
    // header, field names, order and line ends.
    EXPECT_TRUE(publicText.starts_with("korvana-public-key 1\nkey-id " + pair.Public.Id + "\npublic-key "));
    const auto publicKey = ParsePublicKey(publicText, error);
    ASSERT_TRUE(publicKey) << error;
    EXPECT_EQ(publicKey->Bytes, pair.Public.Bytes);
    const auto secretKey = ParseSecretKey(FormatSecretKey(pair.Secret), error);
    ASSERT_TRUE(secretKey) << error;
    EXPECT_EQ(secretKey->Id, pair.Public.Id);

    const TSignature signature = SignBytes(*secretKey, "package bytes");
    const std::string signatureText = FormatSignature(signature);
    EXPECT_TRUE(signatureText.starts_with("korvana-signature 1\nkey-id " + pair.Public.Id + "\nsignature "));
    const auto parsed = ParseSignature(signatureText, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_TRUE(SignatureMatches(*publicKey, *parsed, "package bytes"));
    // The two texts differ in a single bit: 's' is 0x73 and 'S' is 0x53.
    EXPECT_FALSE(SignatureMatches(*publicKey, *parsed, "package byteS"));
    // The fresh key differs from the signer in its bytes and in its id, so this does not tell
    // which of the two led to the refusal.
    EXPECT_FALSE(SignatureMatches(MakeKeyPair().Public, *parsed, "package bytes"));
}

// Each text is made from one good file by a single kind of change, so a refusal can be put down to
// that change.
TEST(SignatureFormat, AnythingButTheExactFormIsRefused)
{
    const TKeyPair pair = MakeKeyPair();
    const TKeyPair other = MakeKeyPair();
    const std::string good = FormatPublicKey(pair.Public);
    // The last space stands before the key digits, so only these are raised; field names and key
    // id keep their case.
    std::string upper = good;
    for (std::size_t i = good.rfind(' ') + 1; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string crlf;
    for (const char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // An id is 8 bytes, 16 hex digits. The replacement is a well-formed id, so the only thing
    // wrong is that it does not belong to the key bytes below it.
    std::string otherId = good;
    otherId.replace(otherId.find(pair.Public.Id), 16, other.Public.Id);
    // The first two cases keep everything from the first line end on and replace just the header.
    // The short key loses its last digit and the line end (size - 2), then gets the line end back:
    // 63 digits instead of 64.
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
        // Declared inside the loop, so that a message left by an earlier case cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParsePublicKey(c.Text, error)) << c.Name;
        EXPECT_TRUE(error.starts_with("not a public key")) << c.Name << ": " << error;
    }
    // A secret key whose public half is another key's.
    std::string error;
    // The public half starts at byte 32 of the secret key. The first 32 bytes stay those of
    // `pair`, so the two halves no longer belong together.
    TSecretKey mixed = pair.Secret;
    std::copy(other.Public.Bytes.begin(), other.Public.Bytes.end(), mixed.Bytes.begin() + 32);
    EXPECT_FALSE(ParseSecretKey(FormatSecretKey(mixed), error));
    // A well-formed file of one kind is refused by the parser of another.
    EXPECT_FALSE(ParseSignature(good, error));
}

// A folder of packages and trust folders, with one trusted key.
class PackageSignatureTest : public ::testing::Test {
protected:
    // Leaves update.kvn in a state that passes; the tests start from there. The package has to be
    // on disk before Sign, which reads it back from the file.
    void SetUp() override
    {
        std::filesystem::create_directory(FDir.File("trust"));
        WriteFile(FDir.File("trust/vendor.pub"), FormatPublicKey(FVendor.Public));
        const auto package = BuildPackage(SamplePackageContents());
        FPackageBytes.assign(package.begin(), package.end());
        WriteFile(FDir.File("update.kvn"), FPackageBytes);
        Sign("update.kvn", FVendor);
    }

    // Signs whatever the file holds at the moment of the call and replaces the .sig beside it, so
    // it must be called after the last change to the package.
    void Sign(const std::string &name, const TKeyPair &keys)
    {
        WriteFile(FDir.File(name + ".sig"),
                  FormatSignature(SignBytes(keys.Secret, ReadFile(FDir.File(name)))));
    }

    // The load chain with the signature required by the trust folder.
    TSignatureCheck Load(const std::string &name, const std::vector<std::string> &folders = {})
    {
        // An empty list stands for the fixture's own trust folder, not for having no folder.
        const TTrustedKeys trusted =
            LoadTrustedKeys(folders.empty() ? std::vector{FDir.File("trust")} : folders);
        TSignatureCheck check;
        // Calls within one test load into the same record, so the checks below also need Refused
        // and Valid to be set afresh by each load.
        TLoadedPackage &package = *FPackage;
        // A refused package is no load error: the returned text is empty then too. The refusal
        // shows in the record and in `check`, which is read only after the load.
        EXPECT_EQ(
            LoadPackage(FDir.File(name), package, SignatureRequirement(FDir.File(name), trusted, check)), "");
        EXPECT_EQ(package.Refused, check.Verdict != TSignatureVerdict::Good);
        EXPECT_EQ(package.Valid, check.Verdict == TSignatureVerdict::Good);
        return check;
    }

    // GoogleTest builds a new fixture for each test, so folder, key pair and package record are
    // not shared between tests.
    TScratchDir FDir;
    TKeyPair FVendor = MakeKeyPair();
    // The good package as SetUp built it, kept so that a test can write it back after damaging the
    // file.
    std::string FPackageBytes;
    std::unique_ptr<TLoadedPackage> FPackage = std::make_unique<TLoadedPackage>();
};

TEST_F(PackageSignatureTest, OnlyTheSignedBytesWithATrustedKeyPass)
{
    const TSignatureCheck good = Load("update.kvn");
    EXPECT_EQ(good.Verdict, TSignatureVerdict::Good);
    EXPECT_EQ(good.KeyId, FVendor.Public.Id);
    EXPECT_EQ(good.KeyFile, FDir.File("trust/vendor.pub"));
    EXPECT_EQ(SignatureRefusalText(good), "");

    const std::string signature = ReadFile(FDir.File("update.kvn.sig"));
    // Ten characters from the end lies well inside the signature's hex digits, which come last in
    // the text, so header and key id stay intact.
    const std::size_t signatureDigit = signature.size() - 10;
    const TKeyPair stranger = MakeKeyPair();
    // Change runs once the good files are back in place, so it has to do no more than its own
    // damage.
    struct TCase {
        const char *Name;
        std::function<void()> Change;
        TSignatureVerdict Verdict;
        const char *Said;  // in the window's line
    };
    // The expected texts are Windows-1251 bytes. Bad, Unreadable, Malformed and TooLong share one
    // text, so only Verdict tells these apart.
    const TCase cases[] = {
        {"one byte of the package flipped",
         [&] { WriteFile(FDir.File("update.kvn"), Flipped(FPackageBytes, PackageImageOffset + 5)); },
         TSignatureVerdict::Bad,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"one digit of the signature flipped",
         [&] {
             std::string changed = signature;  // another hex digit, so that it still parses
             changed[signatureDigit] = changed[signatureDigit] == '0' ? '1' : '0';
             WriteFile(FDir.File("update.kvn.sig"), changed);
         },
         TSignatureVerdict::Bad,
         "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEF\xEE\xE4\xEF\xE8\xF1\xFC" /* "Неверная подпись" */},
        {"another package's signature",
         [&] {
             // Other parameters make other.kvn differ from update.kvn; with equal contents its
             // signature would fit both.
             auto contents = SamplePackageContents();
             contents.Params = {9, 9, 9, 9};
             WriteFile(FDir.File("other.kvn"), BuildPackage(contents));
             Sign("other.kvn", FVendor);
             // The good .sig is already there, and copy_file reports an error for an existing
             // target unless told to overwrite.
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
             // The link leads to a valid signature, so it is the link itself that is refused, not
             // what it points to.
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
             // Pads to exactly PackageBufferSize + 1 bytes: with a buffer of 100 and a package of
             // 60 it would add 41. The new signature covers the padding too, which leaves the
             // length as the only reason to refuse.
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
        // The last case may have left a link or a directory here. Writing without removing it
        // first would go through the link to its target, or fail on the directory.
        std::filesystem::remove_all(FDir.File("update.kvn.sig"));
        WriteFile(FDir.File("update.kvn.sig"), signature);
        c.Change();
        const TSignatureCheck check = Load("update.kvn");
        EXPECT_EQ(check.Verdict, c.Verdict) << check.Detail;
        EXPECT_TRUE(SignatureRefusalText(check).starts_with(c.Said)) << SignatureRefusalText(check);
        // This also matches "update.kvn.sig", so the detail may name either file.
        EXPECT_NE(check.Detail.find("update.kvn"), std::string::npos) << check.Detail;
    }
}

TEST_F(PackageSignatureTest, TrustFoldersDecideWhetherASignatureIsRequired)
{
    std::filesystem::create_directory(FDir.File("empty"));
    std::filesystem::create_directory(FDir.File("malformed"));
    // The header is right, but the id is too short and the key line is absent. The .txt file must
    // not add a second problem to the count below.
    WriteFile(FDir.File("malformed/broken.pub"), std::string("korvana-public-key 1\nkey-id 00\n"));
    WriteFile(FDir.File("malformed/notes.txt"), std::string("not a key, not looked at"));

    // No folder, or an empty one: no key, and every package loads as before.
    for (const std::string &folder : {FDir.File("missing"), FDir.File("empty")}) {
        const TTrustedKeys trusted = LoadTrustedKeys({folder});
        EXPECT_FALSE(trusted.Required()) << folder;
        EXPECT_TRUE(trusted.Problems.empty()) << folder;
        TSignatureCheck check;
        EXPECT_FALSE(SignatureRequirement(FDir.File("update.kvn"), trusted, check)) << folder;
    }

    // A malformed key may be the one meant to be trusted: signatures stay
    // required, and nothing passes that no readable key signed.
    const TTrustedKeys malformed = LoadTrustedKeys({FDir.File("malformed")});
    EXPECT_TRUE(malformed.Required());
    EXPECT_TRUE(malformed.Keys.empty());
    // ASSERT, because Problems[0] is read next.
    ASSERT_EQ(malformed.Problems.size(), 1u);
    EXPECT_NE(malformed.Problems[0].find("broken.pub' is not a public key"), std::string::npos)
        << malformed.Problems[0];
    // The signature itself is good; the verdict is NoUsableKey and not UnknownKey because no key
    // could be read at all.
    EXPECT_EQ(Load("update.kvn", {FDir.File("malformed")}).Verdict, TSignatureVerdict::NoUsableKey);
    // Beside a good key it is reported, and the good key still counts.
    const TTrustedKeys both = LoadTrustedKeys({FDir.File("malformed"), FDir.File("trust")});
    // The malformed folder comes first, so this also shows that a problem does not stop the
    // folders after it from being read.
    EXPECT_EQ(both.Keys.size(), 1u);
    EXPECT_EQ(both.Problems.size(), 1u);
    EXPECT_EQ(Load("update.kvn", {FDir.File("malformed"), FDir.File("trust")}).Verdict,
              TSignatureVerdict::Good);
}

// Root reads any folder, so the check runs in a child that is the user nobody.
TEST_F(PackageSignatureTest, AFolderThatCannotBeReadRequiresSignatures)
{
    // The user nobody must be able to pass through the scratch folder, so that it is the trust
    // folder that turns it away.
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(FDir.File("trust").c_str(), 0700), 0);
    // Giving up root cannot be undone, so a child does it and the test process keeps its rights. A
    // failed EXPECT in the child would be lost with it; the result comes back as the exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        const TTrustedKeys trusted = LoadTrustedKeys({FDir.File("trust")});
        const bool named =
            trusted.Problems.size() == 1
            && trusted.Problems[0].find("trust folder '" + FDir.File("trust") + "' cannot be read")
                   != std::string::npos;
        ::_exit(trusted.Required() && trusted.Keys.empty() && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit code exists only if the child ended by itself; one killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not become nobody";
}

}  // namespace
