// What the flasher lets out: with trusted keys only a package one of them
// signed, and never an all-zero image unless forced.

#include "FlashRunSupport.h"

#include "package/PackageReport.h"
#include "package/PackageSignature.h"
#include "package/SignatureCheck.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The one port of these tests. Most of them ask only whether it was opened at all.
const std::string Port = "/dev/korvana-test-A";

// Gives each test a sample package, a new key pair, a trust folder that holds the public key and a
// second folder without keys. Tests sign the package themselves, so it starts out unsigned.
class FlashTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In the modes a careful administrator gives them, whatever the umask.
        std::filesystem::create_directory(Trust);
        std::filesystem::create_directory(Empty);
        // The temporary stream is closed at the end of the statement, so the key file is complete
        // before its mode is set below.
        std::ofstream(Trust / "vendor.pub") << FormatPublicKey(Vendor.Public);
        // The modes are set explicitly because a loose umask could leave the folder writable by
        // the group, and the flasher would then refuse the location itself.
        std::filesystem::permissions(Trust, std::filesystem::perms(0755));
        std::filesystem::permissions(Empty, std::filesystem::perms(0755));
        std::filesystem::permissions(Trust / "vendor.pub", std::filesystem::perms(0644));
    }

    // Signs the bytes the file holds at this moment and writes the result beside it, with ".sig"
    // added to the full name. A change to the package afterwards makes the signature wrong.
    void Sign(const std::filesystem::path &package, const TKeyPair &keys)
    {
        std::ifstream in(package, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(package.string() + ".sig") << FormatSignature(SignBytes(keys.Secret, bytes));
    }

    // Reads the opening speed, which is 0 in the record of a port that was not opened. Tests check
    // it ahead of any run that is allowed to open the port.
    bool PortOpened() { return Devices.Record(Port).OpenSpeed != 0; }

    // Declared first because the initialisers of Package, Trust and Empty below use it.
    TTempTree Tree;
    std::filesystem::path Package = WriteSamplePackage(Tree);
    // Only the path is formed here. SetUp creates the folder and puts the key into it.
    std::filesystem::path Trust = Tree / "trust";
    std::filesystem::path Empty = Tree / "empty";
    // Made anew for each test, so expected texts take the key's id from here instead of spelling
    // it out.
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
    // The expected text is one piece, so it also fixes that the signer's id stands right before
    // the package object in the record.
    EXPECT_TRUE(Contains(run.Out, ",\"signerKeyId\":\"" + Vendor.Public.Id + "\",\"package\":{")) << run.Out;

    // The same package and the same keys without a port: the check alone must name the same signer
    // as the run that sent it.
    const auto verified = RunFlash({"--verify-only", Package.string(), "--trust", Trust.string()}, Devices);
    EXPECT_EQ(verified.Status, 0) << verified.Err;
    EXPECT_TRUE(Contains(verified.Out, "signature: good (good signature by key " + Vendor.Public.Id))
        << verified.Out;
    EXPECT_TRUE(Contains(verified.Out, "\nsigner: " + Vendor.Public.Id + "\n")) << verified.Out;
}

TEST_F(FlashTrust, WithTrustedKeysEveryOtherPackageIsRefusedBeforeThePortOpens)
{
    // Make brings the freshly written package into the state that Name describes, and Said is the
    // part of the message that tells this refusal from the others.
    const struct {
        const char *Name;
        // A std::function, so that lambdas with and without captures fit into one field.
        std::function<void()> Make;
        const char *Said;
    } cases[] = {
        {"unsigned", [] {}, "no signature"},
        {"signed by a stranger", [&] { Sign(Package, MakeKeyPair()); }, "unknown key"},
        {"signature of other bytes",
         [&] {
             Sign(Package, Vendor);
             // Opened for reading as well as writing, because writing alone would empty the file.
             // Just one byte of the notes is replaced, after signing, so the key is right and the
             // content is not.
             std::fstream file(Package, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(PackageNotesTextOffset));
             file.put('x');
         },
         "bad signature"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a new package without a signature. Otherwise the signature left by
        // the case before would decide the result.
        Package = WriteSamplePackage(Tree);
        std::filesystem::remove(Package.string() + ".sig");
        c.Make();
        Devices.Script(Port);
        const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Trust.string()}, Devices);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(Contains(run.Err, c.Said)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "nothing sent")) << run.Err;
        // The refusal has to come before the open, so that a package without a valid signature
        // never reaches a device.
        EXPECT_FALSE(PortOpened());
    }
    // --trust replaces the default folders: an empty one trusts nothing,
    // and the unsigned package goes out as it always did.
    std::filesystem::remove(Package.string() + ".sig");
    // Written again because the last case changed a byte in it.
    Package = WriteSamplePackage(Tree);
    const auto run = RunFlash({Package.string(), "--port", Port, "--trust", Empty.string()}, Devices);
    EXPECT_EQ(run.Status, 0) << run.Err;
}

// A --trust folder that is not there is a typo or an unmounted path: a usage
// error before anything is opened, never a run without signatures.
TEST_F(FlashTrust, AGivenTrustFolderThatIsNoFolderIsAUsageError)
{
    // The link's target is never created, so the link itself exists but leads nowhere. That must
    // be told apart from a name that is missing altogether.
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
        // The wrong folder is tried once for sending and once for checking. The second call names
        // a good folder first, which shows that one bad --trust is enough to end the run.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{Package.string(), "--port", Port, "--trust", c.Folder.string()},
              std::vector<std::string>{"--verify-only", Package.string(), "--trust", Trust.string(),
                                       "--trust", c.Folder.string()}}) {
            Devices.Script(Port);
            const auto run = RunFlash(args, Devices);
            // Status 2 marks a mistake in the command line, as opposed to 1 for a package that was
            // refused.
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
    // The signature is good and its key is in the folder, so the refusals below can come only from
    // the state of the trust location.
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
        // Without root this row is left out, since its chown would fail for a reason that has
        // nothing to do with the flasher.
        if (c.Foreign && !root)
            continue;
        // Spoils one location at a time: the folder or the key file. The file named here is also
        // the one the message must name.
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
        // Checking alone must refuse as well. Otherwise a package could pass --verify-only and
        // then be turned away when it is sent.
        const auto verified =
            RunFlash({"--verify-only", Package.string(), "--trust", Trust.string()}, Devices);
        EXPECT_EQ(verified.Status, 1) << verified.Err;
        // Puts back the modes from SetUp, 0755 for the folder and 0644 for the key, so that the
        // next case has only its own fault to report.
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
    // A file of the smallest accepted size with nothing but zero bytes. Its trailer counts as
    // matching, so a refusal has to come from a separate check of the image.
    std::ofstream(zero, std::ios::binary) << std::string(PackageMinimumSize, '\0');
    Devices.Script(Port);
    const auto refused = RunFlash({zero.string(), "--port", Port}, Devices);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(refused.Err, PackageAllZeroText)) << refused.Err;
    // The message names the option that overrides the refusal, so the user learns of it there.
    EXPECT_TRUE(Contains(refused.Err, "--force")) << refused.Err;
    EXPECT_FALSE(PortOpened());

    // Checking reports the all-zero image in its own line but still ends with 0, because the
    // trailer does match.
    const auto verified = RunFlash({"--verify-only", zero.string()}, Devices);
    EXPECT_EQ(verified.Status, 0);
    EXPECT_TRUE(Contains(verified.Out, std::string("image: ") + PackageAllZeroText + "\n")) << verified.Out;

    // Comes last, because this run opens the port and PortOpened is expected to be false before
    // it.
    const auto forced = RunFlash({zero.string(), "--port", Port, "--force"}, Devices);
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_TRUE(PortOpened());
}

// With --json every run leaves its record: a package that is not sent, for
// whatever reason, is a package record with the reason and the summary with
// the status, and stdout holds nothing else.
TEST_F(FlashTrust, EveryRefusedPackageLeavesAPackageRecordAndTheSummary)
{
    const auto zero = Tree / "zero.kvn";
    std::ofstream(zero, std::ios::binary) << std::string(PackageMinimumSize, '\0');
    // With 1000 bytes the file is far below the minimum of 250,152, so it is readable but cannot
    // be a whole package.
    const auto shortFile = Tree.File("short.kvn", std::string(1000, 'x'));
    // Trailer and Signature hold raw JSON, so strings carry their own quotation marks and null has
    // none. A missing file has no bytes to check and gets null. In the last row the reason is the
    // missing signature, yet the trailer's result is still reported.
    const struct {
        const char *Name;
        std::string File;
        std::vector<std::string> Extra;
        const char *Reason;
        const char *Trailer;
        const char *Signature;
    } cases[] = {
        {"missing", (Tree / "missing.kvn").string(), {}, "missing.kvn", "null", "\"not-checked\""},
        {"short",
         shortFile.string(),
         {},
         "shorter than 250,152 bytes",
         "\"does-not-match\"",
         "\"not-checked\""},
        {"all zero", zero.string(), {}, "all 122880 bytes", "\"matches\"", "\"not-checked\""},
        {"unsigned",
         Package.string(),
         {"--trust", Trust.string()},
         "no signature",
         "\"matches\"",
         "\"none\""},
        {"short and unsigned",
         shortFile.string(),
         {"--trust", Trust.string()},
         "no signature",
         "\"does-not-match\"",
         "\"none\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // New devices for each case, so that an OpenSpeed of 0 speaks for this run alone.
        TFakeDevices devices;
        devices.Script(Port);
        std::vector<std::string> args{c.File, "--json", "--port", Port};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const auto run = RunFlash(args, devices);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_EQ(devices.Record(Port).OpenSpeed, 0u) << "nothing opened";
        std::vector<std::string> lines;
        std::istringstream in(run.Out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // The package record and the summary, with no device record between them because no device
        // was started.
        ASSERT_EQ(lines.size(), 2u) << run.Out;
        EXPECT_EQ(lines[0].rfind("{\"record\":\"package\",\"path\":\"" + c.File + "\"", 0), 0u) << lines[0];
        // valid keeps its meaning, the trailer matched: an all-zero image's does.
        EXPECT_TRUE(Contains(
            lines[0], std::string("\"valid\":")
                          + (c.Trailer == std::string("\"matches\"") && c.Extra.empty() ? "true" : "false")))
            << lines[0];
        EXPECT_TRUE(Contains(lines[0], ",\"reason\":\"")) << lines[0];
        EXPECT_TRUE(Contains(lines[0], c.Reason)) << lines[0];
        EXPECT_TRUE(Contains(lines[0], std::string("\"trailer\":") + c.Trailer + ",")) << lines[0];
        EXPECT_TRUE(Contains(lines[0], std::string("\"signature\":") + c.Signature + ",")) << lines[0];
        EXPECT_EQ(lines[1].rfind("{\"record\":\"summary\",", 0), 0u) << lines[1];
        // The count is 0 although --port was given: it tells of devices that were run, not of
        // ports that were asked for.
        EXPECT_TRUE(Contains(lines[1], "\"devices\":0,")) << lines[1];
        EXPECT_TRUE(Contains(lines[1], "\"exitStatus\":1}")) << lines[1];
        // The missing file gets the message of the failed open, which names it. The others say
        // that nothing was sent.
        EXPECT_TRUE(Contains(run.Err, "nothing sent") || Contains(run.Err, "missing.kvn")) << run.Err;
    }
}

// A stop signal that came before any device started: nothing is opened, and
// the records say so with the signal's status.
TEST_F(FlashTrust, AStopBeforeAnyDeviceStartedLeavesItsRecords)
{
    // SIGTERM is blocked in this thread before it is raised. It then stays pending instead of
    // ending the process, and the run finds it waiting when it starts.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);  // waits, held back, for the run to read it
    Devices.Script(Port);
    const auto run = RunFlash({Package.string(), "--json", "--port", Port}, Devices);
    // Finds out whether the run took the signal off the queue. One that was still pending would be
    // delivered as soon as the old mask is back.
    sigset_t pending;
    sigpending(&pending);
    const bool leftPending = sigismember(&pending, SIGTERM) == 1;
    // The mask is restored before the checks, so that the tests that follow run with SIGTERM as it
    // was.
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &old, nullptr), 0);
    ASSERT_FALSE(leftPending);
    // 128 plus 15, the number of SIGTERM: the same status as for a stop in the middle of an
    // update.
    EXPECT_EQ(run.Status, 143) << run.Err;
    EXPECT_FALSE(PortOpened());
    EXPECT_TRUE(Contains(run.Out, "{\"record\":\"package\",")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"reason\":\"stopped by SIGTERM before any device started\"")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\"exitStatus\":143}")) << run.Out;
    EXPECT_FALSE(Contains(run.Out, "\"record\":\"device\"")) << run.Out;
}

// --verify-only gives kvn verify's answer with and without trusted keys:
// trailer, signature and signer, in the record as in the text.
TEST_F(FlashTrust, VerifyOnlyAlwaysAnswersTrailerSignatureAndSigner)
{
    const auto damaged = Tree.File("damaged.kvn", std::string(1000, 'x'));
    Sign(Package, Vendor);
    const auto unsignedCopy = Tree / "unsigned.kvn";
    // Only the package is copied, not the .sig file beside it, so the copy has the same bytes but
    // counts as unsigned.
    std::filesystem::copy_file(Package, unsignedCopy);
    // Json and Text are the same answer in its two forms. The last row uses the signed package
    // with an empty folder: with no key to check against, the signature is reported as not checked
    // and the status stays 0.
    const struct {
        const char *Name;
        std::vector<std::string> Args;
        int Status;
        std::string Json;
        std::string Text;
    } cases[] = {
        {"signed, trusted",
         {Package.string(), "--trust", Trust.string()},
         0,
         "\"trailer\":\"matches\",\"signature\":\"good\",\"signerKeyId\":\"" + Vendor.Public.Id + "\"",
         "signature: good (good signature by key " + Vendor.Public.Id},
        {"unsigned, trusted keys",
         {unsignedCopy.string(), "--trust", Trust.string()},
         1,
         "\"trailer\":\"matches\",\"signature\":\"none\",\"signerKeyId\":null",
         "trailer: valid\nsignature: none (no signature"},
        {"damaged and unsigned",
         {damaged.string(), "--trust", Trust.string()},
         1,
         "\"trailer\":\"does-not-match\",\"signature\":\"none\"",
         "trailer: does not match\nsignature: none (no signature"},
        {"no trusted key",
         {Package.string(), "--trust", Empty.string()},
         0,
         "\"trailer\":\"matches\",\"signature\":\"not-checked\",\"signerKeyId\":null",
         "signature: not checked (no key is trusted)\n"},
    };
    // Runs each row twice, with and without --json, and expects the same status from both, so that
    // the choice of output cannot change the verdict.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> json{"--verify-only", "--json"};
        json.insert(json.end(), c.Args.begin(), c.Args.end());
        const auto record = RunFlash(json, Devices);
        EXPECT_EQ(record.Status, c.Status) << record.Err;
        // One record on one line, also for a package that fails the check. Unlike a refused run
        // with a port, no summary follows.
        EXPECT_EQ(std::count(record.Out.begin(), record.Out.end(), '\n'), 1) << record.Out;
        EXPECT_EQ(record.Out.rfind("{\"record\":\"package\",", 0), 0u) << record.Out;
        EXPECT_TRUE(Contains(record.Out, c.Json)) << record.Out;

        std::vector<std::string> text{"--verify-only"};
        text.insert(text.end(), c.Args.begin(), c.Args.end());
        const auto report = RunFlash(text, Devices);
        EXPECT_EQ(report.Status, c.Status) << report.Err;
        EXPECT_TRUE(Contains(report.Out, c.Text)) << report.Out;
    }
}

}  // namespace
