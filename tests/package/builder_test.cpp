/*
 * Builds packages from their parts and reads them back through the same steps a loaded file goes
 * through: sum the stored bytes, compare with the trailer, descramble, extract. The order matters,
 * because the sums cover the scrambled bytes and descrambling changes the buffer in place. The
 * cases cover an ordinary package, regions filled to their limits, parts one byte too large, and a
 * package altered after it was built. The sums array links the steps: the checksum step adds to it
 * and descrambling puts the parameter bytes into it.
 */
#include "PackageTestSupport.h"

namespace {

TEST(Builder, RoundTripThroughAFile)
{
    TPackageContents contents = SamplePackageContents();
    // Three different values in each short block let the checks at the end tell the right offset
    // from a neighbouring one.
    contents.Leading = {1, 2, 3};
    contents.Aux = {9, 8, 7};
    const auto package = BuildPackage(contents);
    ASSERT_EQ(package.size(), PackageMinimumSize);
    // Stored scrambled: the notes text is not readable in the file.
    EXPECT_FALSE(
        std::equal(contents.Notes.begin(), contents.Notes.end(), package.begin() + PackageNotesTextOffset));

    TScratchDir dir;
    WriteFile(dir.File("p.kvn"), package);
    TLoadedBuffer loaded;
    ASSERT_TRUE(loaded.LoadAndVerify(dir.File("p.kvn")));
    // Runs only after the verification has succeeded; the extractions below need the descrambled
    // bytes.
    DecodeBuffer(*loaded.Buffer, loaded.Sums);
    const TPackageBuffer &buffer = *loaded.Buffer;

    // The parameters are read from the sums array, where DecodeBuffer leaves them, and not from
    // the buffer.
    EXPECT_EQ(ParameterBytes(loaded.Sums), contents.Params);
    EXPECT_EQ(ExtractNotes(buffer), contents.Notes);
    EXPECT_EQ(ExtractBanner(buffer), contents.Banner);
    const auto image = ImageToSend(buffer);
    EXPECT_TRUE(std::equal(contents.Image.begin(), contents.Image.end(), image.begin()));
    // The rest of the image region is padding.
    EXPECT_EQ(buffer[PackageImageOffset + contents.Image.size()], PackageImageFill);
    // The first byte after the image and the last one of the region are both checked, so padding
    // that stops early shows.
    EXPECT_EQ(buffer[PackageImageOffset + PackageImageRegionSize - 1], PackageImageFill);
    // The key region is stored as it is, which is what allows the buffer to be descrambled with
    // nothing but its own contents.
    EXPECT_TRUE(std::equal(contents.Key.begin(), contents.Key.end(), buffer.begin() + PackageKeyOffset));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[PackageAuxOffset + 2], 7);
}

// Uses the largest size each part may have; the next test adds one byte to the same limits.
TEST(Builder, RegionsFilledToTheirLimitsStillRoundTrip)
{
    TPackageContents contents;
    contents.Image.assign(PackageImageRegionSize, 0x11);
    contents.Notes.assign(PackageNotesMaxLength, 'n');
    contents.Banner.assign(PackageBannerMaxLength, 'b');
    contents.Leading.assign(PackageLeadingSize, 0x22);
    contents.Aux.assign(PackageAuxSize, 0x33);
    auto package = BuildPackage(contents);
    auto buffer = std::make_unique<TPackageBuffer>();
    std::copy(package.begin(), package.end(), buffer->begin());
    // The sums must start at zero, since CalcCheckSummInBuffer adds to what is there.
    TPackageSums sums{};
    CalcCheckSummInBuffer(*buffer, sums, PackageChecksumCount);
    ASSERT_TRUE(VerifyCheckSum(*buffer, sums, package.size()));
    DecodeBuffer(*buffer, sums);
    EXPECT_EQ(ExtractNotes(*buffer), contents.Notes);
    EXPECT_EQ(ExtractBanner(*buffer), contents.Banner);
    EXPECT_EQ((*buffer)[PackageImageOffset + PackageImageRegionSize - 1], 0x11);
}

TEST(Builder, RefusesPartsThatDoNotFitTheirRegions)
{
    struct TOversize {
        const char *Part;
        // A lambda without captures converts to this plain function pointer, so each row can carry
        // its own change.
        void (*Grow)(TPackageContents &);
    };
    const TOversize cases[] = {
        {"firmware image", [](TPackageContents &c) { c.Image.assign(PackageImageRegionSize + 1, 0); }},
        {"release notes", [](TPackageContents &c) { c.Notes.assign(PackageNotesMaxLength + 1, 'x'); }},
        {"banner picture", [](TPackageContents &c) { c.Banner.assign(PackageBannerMaxLength + 1, 'x'); }},
        {"leading block", [](TPackageContents &c) { c.Leading.assign(PackageLeadingSize + 1, 0); }},
        {"auxiliary block", [](TPackageContents &c) { c.Aux.assign(PackageAuxSize + 1, 0); }},
    };
    for (const TOversize &c : cases) {
        // A new sample for each row keeps the oversized part the only thing wrong with it.
        TPackageContents contents = SamplePackageContents();
        c.Grow(contents);
        // A try block instead of EXPECT_THROW, because the message is examined too: it has to name
        // the part that did not fit.
        try {
            BuildPackage(contents);
            ADD_FAILURE() << c.Part << " accepted";
        } catch (const std::invalid_argument &refused) {
            EXPECT_NE(std::string(refused.what()).find(c.Part), std::string::npos) << refused.what();
        }
    }
}

TEST(Builder, MakeKeyIsDeterministicPerSeed)
{
    EXPECT_EQ(MakeKey(5), MakeKey(5));
    EXPECT_NE(MakeKey(5), MakeKey(6));
    const TPackageKey key = MakeKey(5);
    EXPECT_GT(std::count(key.begin(), key.end(), key[0]), 0);
    // Evenly spread values would occur about 64 times each in 0x4000 key bytes, so 200 leaves
    // ample room.
    EXPECT_LT(std::count(key.begin(), key.end(), key[0]), 200);  // not a constant key
}

// A tampered package, re-sealed, verifies and shows what was put in: here a
// negative notes length, which the extraction takes as empty notes.
TEST(Builder, WriteTrailerResealsATamperedPackage)
{
    auto package = BuildPackage(SamplePackageContents());
    // Scrambling is an XOR with the stored key, so this first call descrambles the regions and the
    // second one scrambles them again around the altered length.
    ScrambleRegions(package);
    for (std::size_t i = 0; i < 4; ++i)
        package[PackageNotesOffset + i] = 0xFF;  // L1 = -1
    ScrambleRegions(package);
    // Has to come last: the trailer is computed from the scrambled bytes as they will be stored.
    WriteTrailer(package);

    auto buffer = std::make_unique<TPackageBuffer>();
    std::copy(package.begin(), package.end(), buffer->begin());
    TPackageSums sums{};
    CalcCheckSummInBuffer(*buffer, sums, PackageChecksumCount);
    ASSERT_TRUE(VerifyCheckSum(*buffer, sums, package.size()));
    DecodeBuffer(*buffer, sums);
    EXPECT_EQ(ReadInt32LE(*buffer, PackageNotesOffset), -1);
    EXPECT_EQ(ExtractNotes(*buffer), "");

    // One byte less than a whole package leaves no room for the complete trailer.
    std::vector<std::uint8_t> tooShort(PackageMinimumSize - 1, 0);
    EXPECT_THROW(WriteTrailer(tooShort), std::invalid_argument);
}

}  // namespace
