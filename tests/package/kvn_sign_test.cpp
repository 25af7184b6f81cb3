// kvn keygen, sign and verify, run as a vendor and a production line would.

#include "PackageTestSupport.h"

#include "package/SignatureCheck.h"

#include "KvnRun.h"

#include <sys/stat.h>

namespace {

using namespace kvnrun;

// The steps share one scratch directory and build on each other, so their order matters: trust
// folder, key pair, trusted copy, signature, then the refusals. Exit code 0 means the command
// succeeded, 1 that the package was refused, 2 that the command could not be carried out as given.
TEST(KvnSign, KeygenSignVerifyAndTheirExitCodes)
{
    TScratchDir dir;
    WriteFile(dir.File("update.kvn"), BuildPackage(SamplePackageContents()));
    const std::string trust = dir.File("trust");
    std::filesystem::create_directory(trust);
    // verify refuses a trust folder that others can write to. Under a umask of 002 the new folder
    // would be 0775, and the later checks would fail for that reason instead of their own.
    ASSERT_EQ(::chmod(trust.c_str(), 0755), 0);  // whatever the umask

    // No trusted key yet: nothing to check against.
    TRunResult run = RunKvn(dir, {"verify", "--trust", trust, dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("no trusted key to check against"), std::string::npos) << run.Err;

    run = RunKvn(dir, {"keygen", dir.File("vendor")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("vendor.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string error;
    const auto publicKey = ParsePublicKey(ReadFile(dir.File("vendor.pub")), error);
    ASSERT_TRUE(publicKey) << error;
    EXPECT_NE(run.Out.find("key id: " + publicKey->Id), std::string::npos) << run.Out;
    // Never over an existing key, and neither file is touched.
    const std::string secret = ReadFile(dir.File("vendor.key"));
    // The name vendor has both files already, half just a .pub. keygen therefore has to look at
    // both names before it writes either one, or half.key would be left behind without its
    // partner.
    for (const char *name : {"vendor", "half"}) {
        if (std::string(name) == "half")
            WriteFile(dir.File("half.pub"), std::string("mine"));
        run = RunKvn(dir, {"keygen", dir.File(name)});
        EXPECT_EQ(run.ExitCode, 2) << name;
        EXPECT_NE(run.Err.find("never overwrites"), std::string::npos) << run.Err;
    }
    EXPECT_EQ(ReadFile(dir.File("vendor.key")), secret);
    EXPECT_FALSE(std::filesystem::exists(dir.File("half.key")));
    EXPECT_EQ(ReadFile(dir.File("half.pub")), "mine");

    std::filesystem::copy_file(dir.File("vendor.pub"), trust + "/vendor.pub");
    run = RunKvn(dir, {"verify", "--trust", trust, dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("no signature"), std::string::npos) << run.Err;

    // These bytes serve twice: to show that signing left the package alone, and as the base for
    // the altered copy at the end.
    const std::string before = ReadFile(dir.File("update.kvn"));
    run = RunKvn(dir, {"sign", "--key", dir.File("vendor.key"), dir.File("update.kvn")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadFile(dir.File("update.kvn")), before);  // signing never changes the package
    EXPECT_TRUE(
        ReadFile(dir.File("update.kvn.sig")).starts_with("korvana-signature 1\nkey-id " + publicKey->Id));
    run = RunKvn(dir, {"verify", "--trust", trust, dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("good signature by key " + publicKey->Id), std::string::npos) << run.Out;

    // Trust that fails closed: a --trust folder that is not there is a usage
    // error, and keys anyone may replace refuse the package.
    run = RunKvn(dir, {"verify", "--trust", dir.File("trusted-key"), dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("trust folder '" + dir.File("trusted-key") + "' does not exist"),
              std::string::npos)
        << run.Err;
    // Key and signature are the ones that verified a moment ago; the folder's mode alone causes
    // the refusal.
    ASSERT_EQ(::chmod(trust.c_str(), 0777), 0);
    run = RunKvn(dir, {"verify", "--trust", trust, dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("refused: trust folder '" + trust + "' is writable by group or others"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out.find("good signature"), std::string::npos) << run.Out;
    // Without the mode put back, the last check would be refused for the folder rather than for
    // the altered bytes.
    ASSERT_EQ(::chmod(trust.c_str(), 0755), 0);

    std::string changed = before;
    // One flipped bit in the notes is enough; update.kvn.sig still belongs to the old bytes.
    changed[PackageNotesTextOffset] ^= 0x20;
    WriteFile(dir.File("update.kvn"), changed);
    run = RunKvn(dir, {"verify", "--trust", trust, dir.File("update.kvn")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("bad signature"), std::string::npos) << run.Err;
}

// A key name is the start of two file names: an empty one, or a folder,
// would make hidden files that no trust folder reads.
TEST(KvnSign, KeygenRefusesANameThatIsNoFileName)
{
    TScratchDir dir;
    std::filesystem::create_directory(dir.File("keys"));
    const struct {
        std::string Name;
        const char *Said;
    } cases[] = {
        {"", "the key name is empty"},
        {dir.File("keys") + "/", "ends in '/'"},
        {"keys/", "ends in '/'"},  // relative to dir, where kvn runs
    };
    for (const auto &c : cases) {
        const TRunResult run = RunKvn(dir, {"keygen", c.Name});
        EXPECT_EQ(run.ExitCode, 2) << c.Name;
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // These are the names a missing base name would give: an empty name plus .key is .key, and
    // keys/ plus .pub is keys/.pub.
    for (const char *hidden : {".key", ".pub", "keys/.key", "keys/.pub"})
        EXPECT_FALSE(std::filesystem::exists(dir.File(hidden))) << hidden;
    // A folder in front is fine as long as a file name follows the last slash.
    EXPECT_EQ(RunKvn(dir, {"keygen", dir.File("keys/vendor")}).ExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("keys/vendor.pub")));
}

TEST(KvnSign, SignRefusesWhatCouldNeverVerify)
{
    TScratchDir dir;
    ASSERT_EQ(RunKvn(dir, {"keygen", dir.File("vendor")}).ExitCode, 0);
    // The bit is flipped after the trailer was computed, so contents and trailer disagree.
    auto package = BuildPackage(SamplePackageContents());
    package[PackageImageOffset] ^= 1;
    WriteFile(dir.File("bad.kvn"), package);
    // One byte over the limit: 256,001 + 1.
    std::string longer(PackageBufferSize + 1, '\0');
    WriteFile(dir.File("long.kvn"), longer);
    // A public key under a .key name shows that sign judges the contents of the file, not what it
    // is called.
    WriteFile(dir.File("public.key"), ReadFile(dir.File("vendor.pub")));
    // A bad package gives 1, a bad command line or key 2. The public.key case also fixes the
    // precedence: bad.kvn would give 1 by itself, yet the key error is what gets reported.
    const struct {
        std::vector<std::string> Args;
        int ExitCode;
        const char *Said;
    } cases[] = {
        {{"sign", "--key", dir.File("vendor.key"), dir.File("bad.kvn")}, 1, "trailer does not match"},
        {{"sign", "--key", dir.File("vendor.key"), dir.File("long.kvn")}, 1, "longer than 256001 bytes"},
        {{"sign", "--key", dir.File("public.key"), dir.File("bad.kvn")}, 2, "is not a secret key"},
        {{"sign", dir.File("bad.kvn")}, 2, "--key is required"},
        {{"verify", "--trust"}, 2, "option '--trust' needs a value"},
    };
    for (const auto &c : cases) {
        const TRunResult run = RunKvn(dir, c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Said << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.kvn.sig")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("long.kvn.sig")));
}

TEST(KvnSign, InfoAddsALineForAnAllZeroImage)
{
    TScratchDir dir;
    WriteFile(dir.File("zero.kvn"), ZeroPackage());
    TRunResult run = RunKvn(dir, {"info", dir.File("zero.kvn")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find(std::string("image: ") + PackageAllZeroText + "\n"), std::string::npos) << run.Out;
    WriteFile(dir.File("sample.kvn"), BuildPackage(SamplePackageContents()));
    run = RunKvn(dir, {"info", dir.File("sample.kvn")});
    // An ordinary package must not have the text image: anywhere in the output, so the line marks
    // the all-zero case alone.
    EXPECT_EQ(run.Out.find("image:"), std::string::npos) << run.Out;
}

}  // namespace
