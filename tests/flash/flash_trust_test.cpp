// What the flasher lets out: with trusted keys only a package one of them
// signed, and never an all-zero image unless forced.

#include "FlashRunSupport.h"

#include "package/PackageReport.h"
#include "package/PackageSignature.h"
#include "package/SignatureCheck.h"

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Port = "/dev/korvana-test-A";

class FlashTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In the modes a careful administrator gives them, whatever the umask.
        std::filesystem::create_directory(Trust);
        std::filesystem::create_directory(Empty);
        std::ofstream(Trust / "vendor.pub") << FormatPublicKey(Vendor.Public);
        std::filesystem::permissions(Trust, std::filesystem::perms(0755));
        std::filesystem::permissions(Empty, std::filesystem::perms(0755));
        std::filesystem::permissions(Trust / "vendor.pub", std::filesystem::perms(0644));
    }

    void Sign(const std::filesystem::path &package, const TKeyPair &keys)
    {
        std::ifstream in(package, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(package.string() + ".sig") << FormatSignature(SignBytes(keys.Secret, bytes));
    }

    bool PortOpened() { return Devices.Record(Port).OpenSpeed != 0; }

    TTempTree Tree;
    std::filesystem::path Package = WriteSamplePackage(Tree);
    std::filesystem::path Trust = Tree / "trust";
    std::filesystem::path Empty = Tree / "empty";
    TKeyPair Vendor = MakeKeyPair();
    TFakeDevices Devices;
};

TEST_F(FlashTrust, ASignedPackageGoesOutAndItsJsonNamesTheSigner)
{
    Sign(Package, Vendor);
    const auto run =
        RunFlash({Package.string(), "--port", Port, "--trust", Trust.string(), "--json"}, Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "\"outcome\":\"updated\"")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, ",\"signerKeyId\":\"" + Vendor.Public.Id + "\",\"package\":{")) << run.Out;

    const auto verified = RunFlash({"--verify-only", Package.string(), "--trust", Trust.string()}, Devices);
    EXPECT_EQ(verified.Status, 0) << verified.Err;
    EXPECT_TRUE(Contains(verified.Out, "signature: good signature by key " + Vendor.Public.Id))
        << verified.Out;
}

TEST_F(FlashTrust, WithTrustedKeysEveryOtherPackageIsRefusedBeforeThePortOpens)
{
    const struct {
        const char *Name;
        std::function<void()> Make;
        const char *Said;
    } cases[] = {
        {"unsigned", [] {}, "no signature"},
        {"signed by a stranger", [&] { Sign(Package, MakeKeyPair()); }, "unknown key"},
        {"signature of other bytes",
         [&] {
             Sign(Package, Vendor);
             std::fstream file(Package, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(PackageNotesTextOffset));
             file.put('x');
         },
         "bad signature"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Package = WriteSamplePackage(Tree);
        std::filesystem::remove(Package.string() + ".sig");
        c.Make();
        Devices.Script(Port);
        const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Trust.string()}, Devices);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(Contains(run.Err, c.Said)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "nothing sent")) << run.Err;
        EXPECT_FALSE(PortOpened());
    }
    // --trust replaces the default folders: an empty one trusts nothing,
    // and the unsigned package goes out as it always did.
    std::filesystem::remove(Package.string() + ".sig");
    Package = WriteSamplePackage(Tree);
    const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Empty.string()}, Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
}

// A --trust folder that is not there is a typo or an unmounted path: a usage
// error before anything is opened, never a run without signatures.
TEST_F(FlashTrust, AGivenTrustFolderThatIsNoFolderIsAUsageError)
{
    std::filesystem::create_symlink(Tree / "unmounted", Tree / "dangling");
    const struct {
        std::filesystem::path Folder;
        const char *Said;
    } cases[] = {
        {Tree / "trusted-key", "does not exist"},
        {Tree / "dangling", "is reached through a symbolic link that leads nowhere"},
        {Trust / "vendor.pub", "is not a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Folder);
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{Package.string(), "--port", Port, "--trust", c.Folder.string()},
              std::vector<std::string>{"--verify-only", Package.string(), "--trust", Trust.string(),
                                       "--trust", c.Folder.string()}}) {
            Devices.Script(Port);
            const auto run = RunFlash(args, Devices);
            EXPECT_EQ(run.Status, 2) << run.Err;
            EXPECT_TRUE(Contains(run.Err, "--trust: trust folder '" + c.Folder.string() + "' " + c.Said))
                << run.Err;
            EXPECT_EQ(run.Out, "");
            EXPECT_FALSE(PortOpened());
        }
    }
}

// Keys that someone else could replace are no keys to trust: the location
// is named with its reason, and the package is refused, signed or not.
TEST_F(FlashTrust, AnUnsafeTrustLocationRefusesThePackage)
{
    Sign(Package, Vendor);
    const bool root = ::geteuid() == 0;  // only root can give a file to another user
    const struct {
        const char *Name;
        std::filesystem::path File;
        mode_t Mode;
        bool Foreign;
        const char *Said;
    } cases[] = {
        {"folder open to all", Trust, 0777, false, "is writable by group or others (mode 0777)"},
        {"key open to all", Trust / "vendor.pub", 0666, false, "is writable by group or others (mode 0666)"},
        {"key of another user", Trust / "vendor.pub", 0644, true, "is owned by uid 65534"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Foreign && !root)
            continue;
        std::filesystem::permissions(c.File, std::filesystem::perms(c.Mode));
        if (c.Foreign) {
            ASSERT_EQ(::chown(c.File.c_str(), 65534, 65534), 0);
        }
        Devices.Script(Port);
        const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Trust.string()}, Devices);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(Contains(run.Err, "refused: ")) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "'" + c.File.string() + "' " + c.Said)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "nothing sent")) << run.Err;
        EXPECT_FALSE(PortOpened());
        const auto verified =
            RunFlash({"--verify-only", Package.string(), "--trust", Trust.string()}, Devices);
        EXPECT_EQ(verified.Status, 1) << verified.Err;
        std::filesystem::permissions(c.File, std::filesystem::perms(c.File == Trust ? 0755 : 0644));
        if (c.Foreign) {
            ASSERT_EQ(::chown(c.File.c_str(), ::geteuid(), ::getegid()), 0);
        }
    }
    // Made safe again, the same package goes out.
    const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Trust.string()}, Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(FlashTrust, AnAllZeroImageGoesOutOnlyWhenForced)
{
    const auto zero = Tree / "zero.kvn";
    std::ofstream(zero, std::ios::binary) << std::string(PackageMinimumSize, '\0');
    Devices.Script(Port);
    const auto refused = RunFlash({zero.string(), "--port", Port}, Devices);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(refused.Err, PackageAllZeroText)) << refused.Err;
    EXPECT_TRUE(Contains(refused.Err, "--force")) << refused.Err;
    EXPECT_FALSE(PortOpened());

    const auto verified = RunFlash({"--verify-only", zero.string()}, Devices);
    EXPECT_EQ(verified.Status, 0);
    EXPECT_TRUE(Contains(verified.Out, std::string("image: ") + PackageAllZeroText + "\n")) << verified.Out;

    const auto forced = RunFlash({zero.string(), "--port", Port, "--force"}, Devices);
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_TRUE(PortOpened());
}

}  // namespace
