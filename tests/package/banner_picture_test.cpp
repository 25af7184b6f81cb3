// Banners from any picture: BMPs of every depth decoded to their colours,
// the 8-bit palette form kvn converts them to, and kvn pack doing it.

#include "PackageTestSupport.h"
#include "RleBmp.h"
#include "TestPictures.h"

#include "KvnRun.h"

namespace {

using namespace kvnrun;

// Puts pictures of known colours through the BMP decoder, the palette encoder and the kvn program,
// and compares what comes back. The first two tests call DecodeBmp and EncodePaletteBmp directly.
// The other three write a banner into a scratch directory, run kvn on it and judge the exit code
// and the error text; where packing succeeds, kvn info reads the package back. The expected sizes
// rest on one sum: 14 + 40 + 256 * 4 = 1078 bytes before the pixels, then one byte a pixel in rows
// padded to 4 bytes.
struct TDecodeCase {
    const char *Name;
    pictures::TBmpForm Form;
    unsigned Colours;
};

TEST(BannerPicture, DecodeBmpReadsEveryDepth)
{
    // The colour count must suit the depth. With 40, Blocks gives more than the 16 colours a 4-bit
    // table holds, and Bmp throws. At 5-5-5 a green of 248 is stored as 31, all ones, and reads
    // back as 255, so the 16-bit cases keep to the cube's corners.
    const TDecodeCase cases[] = {
        {"1 bit", {1}, 2},
        {"4 bits", {4}, 8},
        {"8 bits", {8}, 40},
        {"16 bits, 5-5-5", {16}, 8},
        {"16 bits, bit fields 5-6-5", {16, true}, 8},
        {"24 bits", {24}, 40},
        {"24 bits, top-down", {24, false, true}, 40},
        {"32 bits", {32}, 40},
        {"32 bits, bit fields", {32, true}, 40},
    };
    // An odd width, so that every depth pads its rows.
    for (const TDecodeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRgbPicture picture = pictures::Blocks(13, 7, c.Colours);
        const std::string bmp = pictures::Bmp(picture, c.Form);
        ASSERT_TRUE(BmpIsValid(bmp));
        const auto decoded = DecodeBmp(bmp, 1000);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->Width, 13);
        EXPECT_EQ(decoded->Height, 7);
        EXPECT_EQ(decoded->Pixels, picture.Pixels);
        // The picture has 13 * 7 = 91 pixels, so a limit of 90 is the nearest one that must refuse
        // it.
        EXPECT_FALSE(DecodeBmp(bmp, 90).has_value());  // more pixels than allowed
        EXPECT_FALSE(DecodeBmp(bmp.substr(0, bmp.size() - 1), 1000).has_value());
    }

    // RLE8: runs of index 5 and 7, bottom row first.
    const auto rle = DecodeBmp(rle::Bmp(4, 2, 8, rle::Bytes({4, 5, 0, 0, 4, 7, 0, 1})), 100);
    ASSERT_TRUE(rle.has_value());
    // The local rle does not get in the way here: a name before :: is looked up among namespaces
    // and types only.
    const std::uint32_t five = rle::Colour(5), seven = rle::Colour(7);
    // Pixels starts at the top row, so the row stored second, index 7, comes first.
    EXPECT_EQ(rle->Pixels, (std::vector<std::uint32_t>{seven, seven, seven, seven, five, five, five, five}));
}

TEST(BannerPicture, PaletteFormKeepsFewColoursExactlyAndManyClosely)
{
    // Blocks reaches index 6 + 4 * 7 = 34 at most, far below 256 colours, so the palette can hold
    // each colour exactly.
    const TRgbPicture few = pictures::Blocks(400, 150, 40);
    const std::string fewBmp = EncodePaletteBmp(few);
    EXPECT_LE(fewBmp.size(), PaletteBmpSize(400, 150));
    EXPECT_EQ(ReadBmpInfo(fewBmp)->BitsPerPixel, 8);
    EXPECT_EQ(DecodeBmp(fewBmp, 60000)->Pixels, few.Pixels);

    const TRgbPicture many = pictures::Gradient(400, 150);
    const std::string manyBmp = EncodePaletteBmp(many);
    EXPECT_EQ(manyBmp.size(), PaletteBmpSize(400, 150));
    EXPECT_LE(manyBmp.size(), PackageBannerMaxLength);
    const auto decoded = DecodeBmp(manyBmp, 60000);
    ASSERT_TRUE(decoded.has_value());
    // The largest difference in any single channel of any pixel, not an average, so one badly
    // matched colour fails the test.
    int worst = 0;
    for (std::size_t i = 0; i < many.Pixels.size(); ++i)
        for (const int shift : {16, 8, 0})
            worst = std::max(worst, std::abs(static_cast<int>(many.Pixels[i] >> shift & 0xFF)
                                             - static_cast<int>(decoded->Pixels[i] >> shift & 0xFF)));
    EXPECT_LE(worst, 12);  // 256 colours over a three-channel gradient
}

TEST(BannerPicture, PackConvertsWhatDoesNotFitAndSaysSo)
{
    const TRgbPicture picture = pictures::Gradient(400, 150);
    // Uncompressed sizes are 54 bytes of headers plus the rows: 54 + 400 * 3 * 150 = 180054 at 24
    // bits. The PNG's text stops before its length, which depends on how libpng compresses.
    const struct {
        const char *Name;
        std::string Bytes;
        const char *Said;
    } cases[] = {
        {"24-bit BMP", pictures::Bmp(picture, {24}), "(BMP, 400 x 150 at 24 bits, 180054 bytes)"},
        {"32-bit BMP", pictures::Bmp(picture, {32}), "(BMP, 400 x 150 at 32 bits, 240054 bytes)"},
        {"PNG", pictures::Png(picture), "(PNG, 400 x 150, "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir dir;
        TPackInputs inputs(dir);
        WriteFile(inputs.Banner, c.Bytes);
        const TRunResult packed = RunKvn(dir, inputs.Args(dir.File("out.kvn")));
        ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
        EXPECT_NE(packed.Err.find(c.Said), std::string::npos) << packed.Err;
        EXPECT_NE(packed.Err.find("packed as an 8-bit palette BMP of 61078 bytes"), std::string::npos)
            << packed.Err;
        const TRunResult info = RunKvn(dir, {"info", dir.File("out.kvn")});
        EXPECT_NE(info.Out.find("banner: 61078 bytes, 400 x 150, 8 bits per pixel"), std::string::npos)
            << info.Out;
    }
}

TEST(BannerPicture, PackNamesTheLargestSizeThatFits)
{
    const TRgbPicture picture = pictures::Blocks(800, 600, 3);
    for (const std::string &bytes : {pictures::Bmp(picture, {24}), pictures::Png(picture)}) {
        TScratchDir dir;
        TPackInputs inputs(dir);
        WriteFile(inputs.Banner, bytes);
        const TRunResult packed = RunKvn(dir, inputs.Args(dir.File("out.kvn")));
        EXPECT_EQ(packed.ExitCode, 2);
        EXPECT_NE(packed.Err.find("is 800 x 600 pixels: even as an 8-bit palette BMP it takes 481078 bytes"),
                  std::string::npos)
            << packed.Err;
        // 292 x 219 takes 1078 + 292 * 219 = 65,026 bytes; 293 x 219 would take 65,902.
        EXPECT_NE(packed.Err.find("In its proportions at most 292 x 219 fits"), std::string::npos)
            << packed.Err;
        // 400 x 150 is named apart because it is not in this picture's proportions: 800 x 600 at
        // 400 wide would be 300 high.
        EXPECT_NE(packed.Err.find("the window shows 400 x 150, which fits"), std::string::npos) << packed.Err;
        // A refused banner must leave no package behind.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvn")));
    }
}

// 71 KB of RLE8 that declare 2^31 - 1 pixels a side: too large to convert,
// and the largest size that fits is found at once.
TEST(BannerPicture, PackNamesTheLargestFitOfAPictureOfAnySize)
{
    std::string stream;
    // The stream alone is longer than a banner may be, so the file cannot be packed as it stands.
    while (stream.size() < 71000)
        stream += rle::Bytes({255, 9, 0, 0});
    // Without this end-of-bitmap code the picture would be invalid, and the size would not be what
    // is tested.
    stream += rle::Bytes({0, 1});
    const std::string bmp = rle::Bmp(0x7FFFFFFF, 0x7FFFFFFF, 8, stream);
    ASSERT_TRUE(BmpIsValid(bmp));
    TScratchDir dir;
    TPackInputs inputs(dir);
    WriteFile(inputs.Banner, bmp);
    const TRunResult packed = RunKvn(dir, inputs.Args(dir.File("out.kvn")));
    EXPECT_EQ(packed.ExitCode, 2);
    EXPECT_NE(packed.Err.find("is 2147483647 x 2147483647 pixels"), std::string::npos) << packed.Err;
    EXPECT_NE(packed.Err.find("In its proportions at most 252 x 252 fits"), std::string::npos) << packed.Err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.kvn")));
}

}  // namespace
