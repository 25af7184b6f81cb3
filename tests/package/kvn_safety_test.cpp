// kvn with hostile or broken surroundings: planted symlinks, failing writes,
// FIFOs and devices as inputs, banners the window would not show.

#include "KvnRun.h"
#include "RleBmp.h"

#include <set>
#include <sys/stat.h>

namespace {

using namespace kvnrun;
using namespace std::chrono_literals;

// The four files extract writes into its target directory. The expected listing in the first test
// spells out the same names, so a change here needs one there too.
const char *const ExtractedNames[] = {"image.bin", "params.txt", "notes.txt", "banner.bmp"};

// Lists names one level deep, without . and .. but with hidden and temporary files, so a set
// comparison catches a leftover as well as a missing file. The directory must exist, or the
// iterator throws.
std::set<std::string> Entries(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// lstat looks at the path itself, so a symlink counts as not regular even when its target is a
// plain file. With stat a surviving link would pass. A missing path gives false too.
bool IsRegularFile(const std::string &path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A function that returns a value cannot use ASSERT, so a failed pack is recorded and the path is
// returned all the same; the caller then carries on with a path that may hold no package.
std::string PackSample(const TScratchDir &dir, const TPackInputs &inputs)
{
    const std::string package = dir.File("sample.kvn");
    const TRunResult packed = RunKvn(dir, inputs.Args(package));
    EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
    return package;
}

// A symlink planted under each name, to a file that exists and to one that
// does not yet: extract replaces the link and touches neither target.
TEST(KvnSafety, ExtractReplacesPlantedSymlinksInsteadOfWritingThroughThem)
{
    for (const bool dangling : {false, true}) {
        for (const char *name : ExtractedNames) {
            SCOPED_TRACE(std::string(name) + (dangling ? ", dangling link" : ", link to a file"));
            TScratchDir dir;
            TPackInputs inputs(dir);
            const std::string package = PackSample(dir, inputs);
            std::filesystem::create_directory(dir.File("outside"));
            std::filesystem::create_directory(dir.File("shared"));
            // The dangling target's parent exists, so writing through the link would succeed and
            // create the file. That is what gives the later check for its absence its force.
            const std::string target = dir.File(dangling ? "outside/created" : "outside/victim");
            if (!dangling)
                WriteFile(target, std::string("precious"));
            const std::string planted = dir.File("shared/") + name;
            std::filesystem::create_symlink(target, planted);

            const TRunResult run = RunKvn(dir, {"extract", package, dir.File("shared")});
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            if (dangling)
                EXPECT_FALSE(std::filesystem::exists(target));
            else
                EXPECT_EQ(ReadFile(target), "precious");
            // An untouched target is not enough, since extract could also have skipped the name.
            // The entry must now be a real file.
            EXPECT_TRUE(IsRegularFile(planted));
            EXPECT_EQ(Entries(dir.File("shared")),
                      (std::set<std::string>{"banner.bmp", "image.bin", "notes.txt", "params.txt"}));
        }
    }
    // The package written by pack replaces a link at its name too.
    TScratchDir dir;
    TPackInputs inputs(dir);
    WriteFile(dir.File("victim"), std::string("precious"));
    std::filesystem::create_symlink(dir.File("victim"), dir.File("out.kvn"));
    ASSERT_EQ(RunKvn(dir, inputs.Args(dir.File("out.kvn"))).ExitCode, 0);
    EXPECT_EQ(ReadFile(dir.File("victim")), "precious");
    EXPECT_TRUE(IsRegularFile(dir.File("out.kvn")));
    EXPECT_EQ(ReadFile(dir.File("out.kvn")).size(), PackageMinimumSize);
}

// A write that fails part-way (the file size limit is below the image's
// 131,072 bytes) leaves no half-written file and no temporary one, and an
// earlier file under the name stays as it was.
TEST(KvnSafety, FailedWritesLeaveNoHalfWrittenFile)
{
    for (const bool earlierFile : {false, true}) {
        SCOPED_TRACE(earlierFile ? "an earlier image.bin" : "an empty directory");
        TScratchDir dir;
        TPackInputs inputs(dir);
        const std::string package = PackSample(dir, inputs);
        const std::string out = dir.File("out");
        std::filesystem::create_directory(out);
        if (earlierFile)
            WriteFile(out + "/image.bin", std::string("earlier"));

        // The limit of 65,536 bytes applies to this run alone; the package was built without one.
        // It is below the size of image.bin, so that write fails part-way, and the error has to
        // name the file.
        const TRunResult run = RunKvn(dir, {"extract", package, out}, {.FileSize = 64 * 1024});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("image.bin"), std::string::npos) << run.Err;
        // Neither case allows params.txt, notes.txt or banner.bmp in the directory, so a failed
        // image must not leave a partial set of the other files behind.
        if (earlierFile) {
            EXPECT_EQ(Entries(out), std::set<std::string>{"image.bin"});
            EXPECT_EQ(ReadFile(out + "/image.bin"), "earlier");
        } else {
            EXPECT_TRUE(Entries(out).empty());
        }
    }
    // pack's output the same way: its 250,152 bytes do not fit the limit.
    TScratchDir dir;
    TPackInputs inputs(dir);
    const TRunResult run = RunKvn(dir, inputs.Args(dir.File("out.kvn")), {.FileSize = 64 * 1024});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvn")));
    for (const std::string &name : Entries(dir.Path().string()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A FIFO with no writer would block a plain open or read forever.
TEST(KvnSafety, PackRefusesFifosDevicesAndDirectoriesWithoutWaiting)
{
    enum class TKind { Fifo, Device, Directory };
    for (const char *option : {"--image", "--notes", "--banner", "--key"}) {
        for (const TKind kind : {TKind::Fifo, TKind::Device, TKind::Directory}) {
            TScratchDir dir;
            TPackInputs inputs(dir);
            std::string input = dir.File("input");
            // /dev/null matters because reading it ends at once: without the type check it would
            // pass for an empty file, which pack accepts as an image with just a warning.
            switch (kind) {
            case TKind::Fifo: ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0); break;
            case TKind::Device: input = "/dev/null"; break;
            case TKind::Directory: std::filesystem::create_directory(input); break;
            }
            SCOPED_TRACE(std::string(option) + " " + input);
            auto args = inputs.Args(dir.File("out.kvn"));
            // --key takes the place of --seed and its value, so the argument count stays the same.
            // Both branches use what find returns directly, so Args must keep supplying each
            // option followed by its value.
            if (std::string(option) == "--key") {
                const auto seed = std::find(args.begin(), args.end(), "--seed");
                *seed = "--key";
                *(seed + 1) = input;
            } else {
                *(std::find(args.begin(), args.end(), option) + 1) = input;
            }
            // Ten seconds bound a run that does wait on the FIFO, so it fails here instead of
            // hanging the suite.
            const TRunResult run = RunKvn(dir, args, {.FileSize = std::nullopt, .Deadline = 10s});
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_NE(run.Err.find(kind == TKind::Directory ? "is a directory" : "is not a regular file"),
                      std::string::npos)
                << run.Err;
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvn")));
        }
    }
}

// An empty image is legal input: pack warns, exits with 0 and still writes a package of the usual
// 250,152 bytes, because that size does not depend on the image's length.
TEST(KvnSafety, PackWarnsOnAnEmptyImage)
{
    TScratchDir dir;
    TPackInputs inputs(dir);
    WriteFile(inputs.Image, std::string());
    const TRunResult run = RunKvn(dir, inputs.Args(dir.File("out.kvn")));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("warning: firmware image"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("is empty"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFile(dir.File("out.kvn")).size(), PackageMinimumSize);
}

// The same check as the window's: what it would not show is refused, with
// the reason, unless --force is given; kvn info then says the window would
// not show it.
TEST(KvnSafety, PackRefusesBannersThatAreNotValidBitmapsUnlessForced)
{
    // The small picture has rows of 40 x 3 = 120 bytes, already a multiple of four, so 15 rows
    // take 1800 bytes after the 54 bytes of headers. Dropping one byte leaves the 1799 that the
    // expected message quotes.
    const std::string wholeRle = rle::Bmp(400, 150, 8, rle::Rle8Picture(400, 150));
    const std::string plain = SampleBmp(40, 15);
    struct TBannerCase {
        const char *Name;
        std::string Bytes;
        bool Valid;
        std::string Reason;  // what kvn pack says of an invalid one
    };
    // In RLE8 the end-of-bitmap code is the two bytes 0, 1, so cutting two bytes off the whole
    // stream removes that code and nothing else. The last case is valid although it sets ten
    // pixels out of 60,000: a run of ten, then the end code.
    const TBannerCase cases[] = {
        {"RLE8 cut to half its length", wholeRle.substr(0, wholeRle.size() / 2), false,
         "is not a valid BMP (its RLE8 stream ends before an end-of-bitmap code)"},
        {"RLE8 without its end-of-bitmap", wholeRle.substr(0, wholeRle.size() - 2), false,
         "is not a valid BMP (its RLE8 stream ends before an end-of-bitmap code)"},
        {"uncompressed, one byte short", plain.substr(0, plain.size() - 1), false,
         "is not a valid BMP (its rows take 1800 bytes from offset 54, and the file holds 1799 there)"},
        {"bit fields in a 41-byte header, the masks cut off",
         [] {
             // Byte 14 is the low byte of the header size, just after the 14-byte file header.
             // Three masks of 4 bytes would end at 66 even when counted from offset 54, past the
             // 62 bytes kept, so they cannot be read whole.
             std::string bmp = WriteBmp({1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, std::string(4, '\0')});
             bmp[14] = 41;
             return bmp.substr(0, 62);
         }(),
         false, "is not a valid BMP (its bit-field masks end past the file's 62 bytes)"},
        {"not a BMP", "\x89PNG\r\n\x1a\n and so on", false, "is not a valid BMP or PNG ("},
        {"empty", "", false, "is not a valid BMP or PNG"},
        {"RLE8 whole", wholeRle, true, ""},
        {"RLE8 early end-of-bitmap", rle::Bmp(400, 150, 8, rle::Bytes({10, 3, 0, 1})), true, ""},
    };
    for (const TBannerCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir dir;
        TPackInputs inputs(dir);
        WriteFile(inputs.Banner, c.Bytes);
        const TRunResult plainRun = RunKvn(dir, inputs.Args(dir.File("out.kvn")));
        // A valid banner must produce no message at all. The expected dimensions are written out,
        // so a new valid case has to be 400 x 150 at 8 bits per pixel as well.
        if (c.Valid) {
            EXPECT_EQ(plainRun.ExitCode, 0) << plainRun.Err;
            EXPECT_EQ(plainRun.Err, "");
            const TRunResult info = RunKvn(dir, {"info", dir.File("out.kvn")});
            EXPECT_NE(info.Out.find("banner: " + std::to_string(c.Bytes.size())
                                    + " bytes, 400 x 150, 8 bits per pixel\n"),
                      std::string::npos)
                << info.Out;
            continue;
        }
        EXPECT_EQ(plainRun.ExitCode, 2);
        EXPECT_NE(plainRun.Err.find(c.Reason), std::string::npos) << plainRun.Err;
        EXPECT_NE(plainRun.Err.find("--force"), std::string::npos) << plainRun.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvn")));

        auto forced = inputs.Args(dir.File("out.kvn"));
        forced.insert(forced.begin() + 1, "--force");
        const TRunResult forcedRun = RunKvn(dir, forced);
        EXPECT_EQ(forcedRun.ExitCode, 0) << forcedRun.Err;
        EXPECT_NE(forcedRun.Err.find("warning: banner"), std::string::npos) << forcedRun.Err;
        EXPECT_NE(forcedRun.Err.find(c.Reason), std::string::npos) << forcedRun.Err;
        const TRunResult info = RunKvn(dir, {"info", dir.File("out.kvn")});
        EXPECT_EQ(info.ExitCode, 0);
        EXPECT_NE(info.Out.find("banner: " + std::to_string(c.Bytes.size()) + " bytes"), std::string::npos)
            << info.Out;
        // Info words a bad banner in two ways: with a readable header it names the fault,
        // otherwise it says the bytes are no BMP. The expectation takes the fault from BmpFault
        // instead of repeating the text.
        const bool header = ReadBmpInfo(c.Bytes).has_value();
        EXPECT_NE(info.Out.find(header ? ", not a valid BMP (" + BmpFault(c.Bytes) + ")" : ", not a BMP"),
                  std::string::npos)
            << info.Out;
        EXPECT_NE(info.Out.find(c.Bytes.empty()
                                    ? ": the window shows an empty banner\n"
                                    : ": the window would not show it and keeps its previous banner\n"),
                  std::string::npos)
            << info.Out;
    }
}

// extract writes the whole region, so that packing what it wrote rebuilds
// the package byte for byte, whatever the image's size was.
TEST(KvnSafety, ExtractThenPackRebuildsTheSamePackage)
{
    for (const std::size_t imageSize : {PackageImageSentSize, PackageImageRegionSize, std::size_t{50000}}) {
        SCOPED_TRACE(imageSize);
        TScratchDir dir;
        TPackInputs inputs(dir);
        std::string image(imageSize, '\0');
        // The factor 131 is odd, so within a block 256 neighbouring bytes all differ, and i / 4096
        // shifts the pattern per block: byte 0 is 0, byte 4096 is 1. A block written to the wrong
        // place would show.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
        WriteFile(inputs.Image, image);
        const std::string package = PackSample(dir, inputs);

        const TRunResult extracted = RunKvn(dir, {"extract", package, dir.File("x")});
        ASSERT_EQ(extracted.ExitCode, 0) << extracted.Err;
        const std::string extractedImage = ReadFile(dir.File("x/image.bin"));
        ASSERT_EQ(extractedImage.size(), PackageImageRegionSize);
        EXPECT_EQ(extractedImage.substr(0, imageSize), image);

        std::string params = ReadFile(dir.File("x/params.txt"));
        params.pop_back();  // the line break
        // The inputs now come from the extracted files, none from the original ones, so equality
        // proves that extract lost nothing pack needs.
        const TRunResult repacked =
            RunKvn(dir, {"pack", "--image", dir.File("x/image.bin"), "--params", params, "--notes",
                         dir.File("x/notes.txt"), "--banner", dir.File("x/banner.bmp"), "--seed", "99", "-o",
                         dir.File("again.kvn")});
        ASSERT_EQ(repacked.ExitCode, 0) << repacked.Err;
        EXPECT_TRUE(ReadFile(dir.File("again.kvn")) == ReadFile(package));
    }
}

}  // namespace
