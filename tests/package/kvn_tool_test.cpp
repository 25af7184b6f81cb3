// kvn run as a separate process, as an operator or a script would run it.

#include "PackageTestSupport.h"

#include "protocol/Cp1251.h"

#include "KvnRun.h"

#include "korvana/Version.h"

namespace {

using namespace kvnrun;

// Packs real input files, reads the result back through info, then packs again to show that the
// output depends on nothing but the arguments and the inputs.
TEST(KvnTool, PackThenInfoShowsTheContents)
{
    TScratchDir dir;
    TPackInputs inputs(dir);
    const std::string package = dir.File("out.kvn");
    const TRunResult packed = RunKvn(dir, inputs.Args(package));
    ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    // The builder adds nothing beyond the minimum, so this is the same 250152 that info prints as
    // the size.
    EXPECT_EQ(ReadFile(package).size(), PackageMinimumSize);

    const TRunResult info = RunKvn(dir, {"info", package});
    EXPECT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("size: 250152 bytes"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("trailer: valid"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("params: 0A 1B 2C 3D"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("Исправлено: «обмен»"), std::string::npos) << info.Out;
    // The banner's length follows from the BMP layout: 14 + 40 bytes of headers, 256 palette
    // entries of 4 bytes and 400 x 150 pixels of one byte give 54 + 1024 + 60000 = 61078. Rows of
    // 400 bytes need no padding, being a multiple of 4.
    EXPECT_NE(info.Out.find("61078 bytes, 400 x 150, 8 bits per pixel"), std::string::npos) << info.Out;

    // The same seed builds the same package.
    const TRunResult again = RunKvn(dir, inputs.Args(dir.File("again.kvn")));
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(ReadFile(dir.File("again.kvn")), ReadFile(package));
}

TEST(KvnTool, ExtractWritesTheFourFiles)
{
    TScratchDir dir;
    TPackInputs inputs(dir);
    const std::string package = dir.File("out.kvn");
    ASSERT_EQ(RunKvn(dir, inputs.Args(package)).ExitCode, 0);
    // Neither level of this path exists yet, so extract has to create both.
    const std::string outDir = dir.File("unpacked/nested");
    const TRunResult extracted = RunKvn(dir, {"extract", package, outDir});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Err;

    // The whole region: the image, then the builder's 0xFF fill.
    std::string expectedImage = inputs.ImageBytes;
    expectedImage.resize(PackageImageRegionSize, static_cast<char>(PackageImageFill));
    EXPECT_EQ(ReadFile(outDir + "/image.bin"), expectedImage);
    // The two sizes differ on purpose: image.bin gets the whole region of 131072 bytes, while only
    // the first 122880 are sent, so the last 8192 bytes of the file never go out.
    EXPECT_NE(extracted.Out.find("131072 bytes"), std::string::npos) << extracted.Out;
    EXPECT_NE(extracted.Out.find("sends its first 122880 bytes"), std::string::npos) << extracted.Out;
    EXPECT_EQ(ReadFile(outDir + "/params.txt"), "0A1B2C3D\n");
    // The notes come back as UTF-8, not as the Windows-1251 bytes that the package stores.
    EXPECT_EQ(ReadFile(outDir + "/notes.txt"), NotesUtf8);
    EXPECT_EQ(ReadFile(outDir + "/banner.bmp"), SampleBmp(400, 150, 8));
}

// The bit is flipped after the trailer was computed. Info still prints its report to stdout but
// ends with 1, and extract must stop before it writes the image.
TEST(KvnTool, CorruptedPackageIsInvalid)
{
    TScratchDir dir;
    auto package = BuildPackage(SamplePackageContents());
    package[PackageImageOffset + 100] ^= 0x01;
    WriteFile(dir.File("bad.kvn"), package);
    const TRunResult info = RunKvn(dir, {"info", dir.File("bad.kvn")});
    EXPECT_EQ(info.ExitCode, 1);
    EXPECT_NE(info.Out.find("trailer: does not match"), std::string::npos) << info.Out;
    const TRunResult extracted = RunKvn(dir, {"extract", dir.File("bad.kvn"), dir.File("x")});
    EXPECT_EQ(extracted.ExitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x/image.bin")));
}

TEST(KvnTool, UnreadableInputsAreErrorsThatNameTheFile)
{
    TScratchDir dir;
    const std::string missing = dir.File("missing.kvn");
    std::filesystem::create_directory(dir.File("folder.kvn"));
    // Code 2 means the input could not be read at all, unlike 1 for a package that was read and
    // found invalid. A folder that carries a package's name has to end the same way as a path with
    // nothing there.
    for (const std::string &path : {missing, dir.File("folder.kvn")}) {
        for (const auto &args : {std::vector<std::string>{"info", path},
                                 std::vector<std::string>{"extract", path, dir.File("x")}}) {
            const TRunResult run = RunKvn(dir, args);
            EXPECT_EQ(run.ExitCode, 2) << args[0] << " " << path;
            EXPECT_NE(run.Err.find(path), std::string::npos) << run.Err;
        }
    }
}

TEST(KvnTool, UsageAndPackRefusals)
{
    TScratchDir dir;
    TPackInputs inputs(dir);
    // No arguments, a command without its file and an unknown command all print the usage to
    // stderr and leave stdout empty, so a script that captures stdout gets nothing it could take
    // for a result.
    for (const auto &args : {std::vector<std::string>{}, {"info"}, {"bogus", "x"}}) {
        const TRunResult run = RunKvn(dir, args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("Usage: kvn "), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }

    // One byte more than the image region can hold.
    WriteFile(dir.File("big.img"), std::string(PackageImageRegionSize + 1, 'i'));
    // The text is UTF-8. Z and the euro sign have codes in Windows-1251, but the other three
    // characters have none, so these notes cannot be stored.
    WriteFile(dir.File("latin.txt"),
              std::string("Z\xC5\xBD\xC5\xA1 \xE2\x82\xAC \xE4\xB8\xAD"));  // "ŽŠ € 中"
    WriteFile(dir.File("short.key"), std::string(100, 'k'));
    struct TRefusal {
        const char *Option;
        std::string Value;
        const char *Mentions;
    };
    // The three --params values have 7 digits, 8 characters with a G among them, and 9 digits, so
    // both the length and the alphabet are checked. The file rows expect the message to name the
    // file at fault.
    const TRefusal refusals[] = {
        {"--params", "0a1B2c3", "8 hex digits"},
        {"--params", "0a1B2c3G", "8 hex digits"},
        {"--params", "0a1B2c3d0", "8 hex digits"},
        {"--image", dir.File("big.img"), "big.img"},
        {"--image", dir.File("none.img"), "none.img"},
        {"--notes", dir.File("latin.txt"), "Windows-1251"},
        {"--seed", "-1", "--seed"},
        {"--key", dir.File("short.key"), "short.key"},
    };
    for (const TRefusal &r : refusals) {
        // Each round starts from a complete, working argument list and spoils one option, so the
        // refusal can only come from that option.
        auto args = inputs.Args(dir.File("refused.kvn"));
        auto option = std::find(args.begin(), args.end(), r.Option);
        if (option == args.end()) {
            // An insert can move the vector's storage and invalidate iterators, so --seed is
            // looked up afresh afterwards. The erased range covers two elements, the option and
            // its value.
            args.insert(args.end() - 2, {r.Option, r.Value});
            // --key and --seed exclude each other: drop the seed.
            args.erase(std::find(args.begin(), args.end(), "--seed"),
                       std::find(args.begin(), args.end(), "--seed") + 2);
        } else {
            *(option + 1) = r.Value;
        }
        const TRunResult run = RunKvn(dir, args);
        EXPECT_EQ(run.ExitCode, 2) << r.Option << " " << r.Value;
        EXPECT_NE(run.Err.find(r.Mentions), std::string::npos) << run.Err;
        // A refused pack must not leave a partial or empty package behind.
        EXPECT_FALSE(std::filesystem::exists(dir.File("refused.kvn"))) << r.Option;
    }
}

// Notes come from whoever made the package: a terminal escape in them (a new
// window title, a cleared screen) is shown, never obeyed.
TEST(KvnTool, InfoEscapesControlBytesInTheNotes)
{
    TScratchDir dir;
    TPackInputs inputs(dir);
    WriteFile(inputs.Notes, std::string("Title\x1B]0;owned\x07\r\n\x1B[2Jcleared\r\n"));
    const std::string package = dir.File("escapes.kvn");
    ASSERT_EQ(RunKvn(dir, inputs.Args(package)).ExitCode, 0);
    const TRunResult info = RunKvn(dir, {"info", package});
    EXPECT_EQ(info.ExitCode, 0) << info.Err;
    // The escape byte comes out as the four visible characters \x1B, and the CR LF that ends the
    // line as a plain newline. The spaces in front are the indent that info gives each line of the
    // notes.
    EXPECT_NE(info.Out.find("  Title\\x1B]0;owned\\x07\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("  \\x1B[2Jcleared\n"), std::string::npos) << info.Out;
    // CR is in the set as well: printed raw, it would move the cursor back to the start of the
    // line and let later text cover what was shown.
    EXPECT_EQ(info.Out.find_first_of("\x1B\x07\r"), std::string::npos) << info.Out;
}

// Help that was asked for is a result and goes to stdout with 0, while the usage text after a
// wrong call goes to stderr with 2.
TEST(KvnTool, HelpAndVersionGoToStdoutAndSucceed)
{
    TScratchDir dir;
    for (const char *option : {"--help", "-h"}) {
        const TRunResult help = RunKvn(dir, {option});
        EXPECT_EQ(help.ExitCode, 0) << option;
        EXPECT_NE(help.Out.find("Usage: kvn "), std::string::npos) << help.Out;
        EXPECT_NE(help.Out.find("kvn pack"), std::string::npos) << help.Out;
        EXPECT_EQ(help.Err, "") << option;
    }
    for (const char *option : {"--version", "-V"}) {
        const TRunResult version = RunKvn(dir, {option});
        EXPECT_EQ(version.ExitCode, 0);
        // The whole output is compared, so a script can rely on the version being a single line
        // with nothing around it.
        EXPECT_EQ(version.Out, std::string("kvn ") + KorvanaVersion + "\n");
        EXPECT_EQ(version.Err, "");
    }
}

TEST(KvnTool, UsageErrorsNameTheWrongArgument)
{
    TScratchDir dir;
    struct TUsageCase {
        std::vector<std::string> Args;
        const char *Message;
    };
    // The pack rows name files i, n and b that the test never creates, yet they expect a complaint
    // about an argument. The command line must therefore be checked in full before any input is
    // opened. The last row gives seven zeros where eight digits are needed.
    const TUsageCase cases[] = {
        {{"bogus"}, "unknown command 'bogus'"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"info"}, "info: missing argument: FILE"},
        {{"info", "a.kvn", "stray"}, "info: unexpected argument 'stray'"},
        {{"extract", "a.kvn"}, "extract: missing argument: DIR"},
        {{"extract", "a.kvn", "out", "more"}, "extract: unexpected argument 'more'"},
        {{"pack", "--colour", "red"}, "pack: unknown option '--colour'"},
        {{"pack", "--image"}, "pack: option '--image' needs a value"},
        {{"pack", "--image", "i", "--notes", "n", "--banner", "b", "-o", "o"}, "pack: --params is required"},
        {{"pack", "--image", "i", "--params", "00000000", "--notes", "n", "--banner", "b", "-o", "o",
          "--seed", "x12"},
         "pack: --seed takes a number from 0 to 4294967295, not 'x12'"},
        {{"pack", "--image", "i", "--params", "0000000", "--notes", "n", "--banner", "b", "-o", "o"},
         "pack: --params takes exactly 8 hex digits, not '0000000'"},
    };
    for (const TUsageCase &c : cases) {
        const TRunResult run = RunKvn(dir, c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Message;
        // The prefix ties the message to the start of the error text: the program name comes
        // first, then the command and the argument at fault.
        EXPECT_NE(run.Err.find(std::string("kvn: ") + c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "") << c.Message;
    }
}

// A file one byte short never verifies, however the fill falls: every load
// says why.
TEST(KvnTool, ShortPackageIsInvalidAndSaysWhy)
{
    TScratchDir dir;
    auto package = BuildPackage(SamplePackageContents());
    package.pop_back();
    WriteFile(dir.File("short.kvn"), package);
    // Each run is a new process whose load draws its own fill, so the byte after the end of the
    // short file can differ every time. One run would show only one such value.
    for (int run = 0; run < 20; ++run) {
        const TRunResult info = RunKvn(dir, {"info", dir.File("short.kvn")});
        ASSERT_EQ(info.ExitCode, 1) << "run " << run << "\n" << info.Out;
        EXPECT_NE(info.Out.find("shorter than 250,152 bytes"), std::string::npos) << info.Out;
    }
    const TRunResult extracted = RunKvn(dir, {"extract", dir.File("short.kvn"), dir.File("x")});
    EXPECT_EQ(extracted.ExitCode, 1);
    // Extract gives the reason on stderr, while info puts it in the report on stdout.
    EXPECT_NE(extracted.Err.find("shorter than 250,152 bytes"), std::string::npos) << extracted.Err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x/image.bin")));
}

}  // namespace
