// The sample package that the other suites, the benchmark, the screenshots
// and the demonstration build on, and the tool that writes it.

#include "KvnRun.h"

#include "package/BmpInfo.h"

#include <algorithm>

namespace {

// Takes the sample through the same path as a real package: write, load, verify, decode, and only
// then read. The parameters come from the sums, the notes, banner and image from the buffer.
TEST(SamplePackage, VerifiesAndHoldsWhatItPromises)
{
    const TPackageContents contents = SamplePackageContents();
    TScratchDir dir;
    ASSERT_TRUE(WritePackageFile(dir.File("sample.kvn"), contents));
    EXPECT_EQ(ReadFile(dir.File("sample.kvn")).size(), PackageMinimumSize);
    TLoadedBuffer loaded;
    ASSERT_TRUE(loaded.LoadAndVerify(dir.File("sample.kvn")));
    DecodeBuffer(*loaded.Buffer, loaded.Sums);

    EXPECT_EQ(ParameterBytes(loaded.Sums), (std::array<std::uint8_t, 4>{0x01, 0x02, 0xA0, 0xFF}));
    // Several lines, an empty one among them, and none after the last.
    const std::string notes = ExtractNotes(*loaded.Buffer);
    EXPECT_EQ(notes, contents.Notes);
    EXPECT_NE(notes.find("\r\n\r\n"), std::string::npos);
    EXPECT_FALSE(notes.ends_with("\r\n"));
    EXPECT_NE(notes.find("\xC2\xE5\xF0\xF1\xE8\xFF"), std::string::npos);  // "Версия"

    const std::string banner = ExtractBanner(*loaded.Buffer);
    // A failure has to stop the test here, because info is dereferenced below without a check of
    // its own.
    ASSERT_TRUE(BmpIsValid(banner));
    const auto info = ReadBmpInfo(banner);
    EXPECT_EQ(info->Width, 40);
    EXPECT_EQ(info->Height, 30);
    EXPECT_EQ(info->BitsPerPixel, 24);

    // The whole sent part, each 16-byte block unlike the one before it, so a
    // block repeated or skipped on the line shows.
    const auto image = ImageToSend(*loaded.Buffer);
    // The sizes must agree before the comparison, since std::equal takes its length from image
    // alone and would run past the end of a shorter contents.Image.
    ASSERT_EQ(contents.Image.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), contents.Image.begin()));
    // The counter is a byte offset and starts at 16 because the first block has none before it. At
    // offset 32 the bytes 32 to 47 are compared with 16 to 31, and a failure is reported as block
    // 2.
    for (std::size_t block = 16; block < image.size(); block += 16)
        ASSERT_FALSE(std::ranges::equal(image.subspan(block, 16), image.subspan(block - 16, 16)))
            << "block " << block / 16;
}

TEST(SamplePackage, ToolWritesItWithTheBannerItIsGiven)
{
    TScratchDir dir;
    const std::string banner = SampleBmp(400, 150, 8);
    WriteFile(dir.File("banner.bmp"), banner);
    // The tool runs as a separate process and its file is compared byte for byte with a package
    // built here, which works only while BuildPackage gives the same bytes for the same contents.
    const auto run = kvnrun::RunProgram(dir, SAMPLE_TOOL_EXECUTABLE,
                                        {"--banner", dir.File("banner.bmp"), dir.File("out.kvn")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TPackageContents expected = SamplePackageContents();
    expected.Banner = banner;
    const std::vector<std::uint8_t> bytes = BuildPackage(expected);
    EXPECT_EQ(ReadFile(dir.File("out.kvn")), std::string(bytes.begin(), bytes.end()));

    // Without --banner the tool must fall back to the sample's own banner, so the unchanged
    // contents are the measure.
    const auto plain = kvnrun::RunProgram(dir, SAMPLE_TOOL_EXECUTABLE, {dir.File("plain.kvn")});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    const std::vector<std::uint8_t> sample = BuildPackage(SamplePackageContents());
    EXPECT_EQ(ReadFile(dir.File("plain.kvn")), std::string(sample.begin(), sample.end()));

    // The one the Debian package installs differs in its notes alone, which
    // say what it is.
    const auto simulator =
        kvnrun::RunProgram(dir, SAMPLE_TOOL_EXECUTABLE,
                           {"--simulator", "--banner", dir.File("banner.bmp"), dir.File("sim.kvn")});
    ASSERT_EQ(simulator.ExitCode, 0) << simulator.Err;
    // Copied from expected so that it keeps the banner passed on the command line. Only the notes
    // are replaced, so any other difference in the simulator's package fails the comparison.
    TPackageContents forSimulator = expected;
    forSimulator.Notes = SimulatorSampleContents().Notes;
    const std::vector<std::uint8_t> simulatorBytes = BuildPackage(forSimulator);
    EXPECT_EQ(ReadFile(dir.File("sim.kvn")), std::string(simulatorBytes.begin(), simulatorBytes.end()));
    // The Russian phrase is given as Windows-1251 bytes because that is how the notes are held
    // before packing; a UTF-8 literal would not be found.
    for (const char *said : {"SAMPLE PACKAGE for korvana-sim", "It is not firmware",
                             "\xCD\xE5 \xE7\xE0\xEF\xE8\xF1\xFB\xE2\xE0\xE9\xF2\xE5"})  // "Не записывайте"
        EXPECT_NE(forSimulator.Notes.find(said), std::string::npos) << said;
}

// How a usage error names an argument: 'ARG'.
std::string Quoted(const std::string &argument)
{
    std::string quoted = "'";
    quoted += argument;
    quoted += '\'';
    return quoted;
}

TEST(SamplePackage, ToolRefusesWhatItCannotDo)
{
    TScratchDir dir;
    struct TCase {
        const char *Name;
        std::vector<std::string> Args;
        int ExitCode;
        std::string Named;  // what stderr names
    };
    // Code 2 is for a command line that makes no sense, 1 for a sound one whose files let it down.
    // With two outputs the second is named as the surplus argument.
    const TCase cases[] = {
        {"no output", {}, 2, "missing argument"},
        {"banner without a file", {"--banner"}, 2, "'--banner'"},
        {"two outputs", {dir.File("a.kvn"), dir.File("b.kvn")}, 2, Quoted(dir.File("b.kvn"))},
        {"unknown option", {"--image", "x", dir.File("a.kvn")}, 2, "'--image'"},
        {"missing banner", {"--banner", dir.File("none.bmp"), dir.File("a.kvn")}, 1, dir.File("none.bmp")},
        {"banner too large", {"--banner", dir.File("big.bmp"), dir.File("a.kvn")}, 1, "banner picture"},
        {"output in a missing folder", {dir.File("no/such/dir.kvn")}, 1, dir.File("no/such/dir.kvn")},
    };
    // The table above holds only the path, so creating the file now is early enough for the runs
    // below. It is one byte longer than a banner may be.
    WriteFile(dir.File("big.bmp"), std::string(PackageBannerMaxLength + 1, 'b'));
    for (const TCase &c : cases) {
        const auto run = kvnrun::RunProgram(dir, SAMPLE_TOOL_EXECUTABLE, c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Named), std::string::npos) << c.Name << ": " << run.Err;
        // The usage text is required only where the command line itself was wrong.
        if (c.ExitCode == 2) {
            EXPECT_NE(run.Err.find("Usage: korvana-sample-package"), std::string::npos) << c.Name;
        }
        EXPECT_EQ(run.Out, "") << c.Name;
        // This matters most in the row with two outputs: the first path is usable by itself, but
        // the surplus argument must be noticed before anything is written to it.
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.kvn"))) << c.Name;
    }
}

}  // namespace
