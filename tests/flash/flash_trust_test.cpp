// What the flasher lets out: with trusted keys only a package one of them
// signed, and never an all-zero image unless forced.

#include "FlashRunSupport.h"

#include "package/PackageReport.h"
#include "package/PackageSignature.h"
#include "package/SignatureCheck.h"

#include <fstream>

namespace {

// Checks which packages the flasher agrees to send, judged by their signature and by their
// content. The fixture writes a sample package and a folder holding one vendor key; a test signs,
// alters or replaces the package, runs the flasher with or without --trust, and then looks at the
// status, the messages and whether the port was opened. A refusal has to come before the port
// opens, so PortOpened matters as much as the status.
const std::string Port = "/dev/korvana-test-A";

class FlashTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(Trust);
        std::filesystem::create_directory(Empty);
        std::ofstream(Trust / "vendor.pub") << FormatPublicKey(Vendor.Public);
    }

    // Signs the bytes the file holds at this moment and writes the signature beside it under the
    // same name plus ".sig". Any later change to the package leaves the signature stale.
    void Sign(const std::filesystem::path &package, const TKeyPair &keys)
    {
        std::ifstream in(package, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(package.string() + ".sig") << FormatSignature(SignBytes(keys.Secret, bytes));
    }

    bool PortOpened() { return Devices.Record(Port).OpenSpeed != 0; }

    // Has to come first: Package, Trust and Empty are built from it. Those two folders are only
    // paths until SetUp creates them.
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
    EXPECT_TRUE(Contains(run.Out, ",\"signerKeyId\":\"" + Vendor.Public.Id + "\"}")) << run.Out;

    const auto verified = RunFlash({"--verify-only", Package.string(), "--trust", Trust.string()}, Devices);
    EXPECT_EQ(verified.Status, 0) << verified.Err;
    EXPECT_TRUE(Contains(verified.Out, "signature: good signature by key " + Vendor.Public.Id))
        << verified.Out;
}

TEST_F(FlashTrust, WithTrustedKeysEveryOtherPackageIsRefusedBeforeThePortOpens)
{
    // Make runs after the loop has restored an unsigned package, so each row starts from the same
    // state and adds just its own defect.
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
             // Opening for both reading and writing keeps the file's content; writing alone would
             // truncate it. One byte of the notes is then replaced after the signing, so the key
             // is known but the signature no longer fits.
             std::fstream file(Package, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(PackageNotesTextOffset));
             file.put('x');
         },
         "bad signature"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Package = WriteSamplePackage(Tree);
        // Drops the signature left by the row before, which would otherwise turn the unsigned case
        // into another one.
        std::filesystem::remove(Package.string() + ".sig");
        c.Make();
        Devices.Script(Port);
        const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Trust.string()}, Devices);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(Contains(run.Err, c.Said)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "nothing sent")) << run.Err;
        // Devices is shared by all rows, so a port opened in an earlier row would show up here
        // too.
        EXPECT_FALSE(PortOpened());
    }
    // --trust replaces the default folders: an empty one trusts nothing,
    // and the unsigned package goes out as it always did.
    std::filesystem::remove(Package.string() + ".sig");
    Package = WriteSamplePackage(Tree);
    const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Empty.string()}, Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(FlashTrust, AnAllZeroImageGoesOutOnlyWhenForced)
{
    const auto zero = Tree / "zero.kvn";
    // The smallest accepted size, filled with zeros, so the refusal is about the content and not
    // the length.
    std::ofstream(zero, std::ios::binary) << std::string(PackageMinimumSize, '\0');
    Devices.Script(Port);
    const auto refused = RunFlash({zero.string(), "--port", Port}, Devices);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(refused.Err, PackageAllZeroText)) << refused.Err;
    EXPECT_TRUE(Contains(refused.Err, "--force")) << refused.Err;
    EXPECT_FALSE(PortOpened());

    const auto verified = RunFlash({"--verify-only", zero.string()}, Devices);
    // Verifying only reports the all-zero image and still ends with 0; the refusal belongs to
    // sending.
    EXPECT_EQ(verified.Status, 0);
    EXPECT_TRUE(Contains(verified.Out, std::string("image: ") + PackageAllZeroText + "\n")) << verified.Out;

    const auto forced = RunFlash({zero.string(), "--port", Port, "--force"}, Devices);
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_TRUE(PortOpened());
}

}  // namespace
