// The one validity check of banner bitmaps, and the form the window draws.

#include "PackageTestSupport.h"
#include "RleBmp.h"
#include "TestPictures.h"

namespace {

using rle::Bytes;

// The subtraction is unsigned, so drop must not exceed the length; a larger value wraps and resize
// throws. Taking the string by value leaves the shared constants below unchanged.
std::string Cut(std::string bytes, std::size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// Overwrites one byte of a copy. The index is not checked, so at must lie inside the string.
std::string WithByte(std::string bytes, std::size_t at, int value)
{
    bytes[at] = static_cast<char>(value);
    return bytes;
}

// One row of the validity table: the name is printed on failure, so a broken row can be found
// without counting.
struct TValidityCase {
    const char *Name;
    std::string Bytes;
    bool Valid;
};

// 4 x 2 pictures unless said otherwise; rows count from the bottom.
const std::string FullRle8 = rle::Bmp(4, 2, 8, Bytes({4, 5, 0, 0, 4, 7, 0, 1}));
// Built after FullRle8 because constants of one source file are initialised from top to bottom;
// the cut-to-half case takes its length from this one.
const std::string WholeRle8Banner = rle::Bmp(400, 150, 8, rle::Rle8Picture(400, 150));

// In an RLE stream a pair with a non-zero count is a run, and 0 introduces an escape: 0 0 ends a
// row, 0 1 ends the bitmap, 0 2 dx dy moves, and 0 n with n from 3 up copies n literal pixels,
// padded to an even number of bytes. So 0 3 1 2 3 needs one more 0 before the next pair. The table
// expects a stream to reach 0 1, but not to fill the picture.
TEST(BmpIsValid, TellsWholeBitmapsFromCutOffAndMalformedOnes)
{
    const std::string plain = SampleBmp(5, 3, 24);
    // Cut at 54 + 100 bytes, this one ends 25 four-byte entries into the colour table that follows
    // the 54 header bytes. The last row sets byte 30, the compression field, to 3, which means bit
    // fields and does not go with 8 bits.
    std::string palette8 = SampleBmp(4, 2, 8);
    const TValidityCase cases[] = {
        {"uncompressed", plain, true},
        {"uncompressed, one byte short", Cut(plain, 1), false},
        {"uncompressed, bytes after the pixels", plain + "tail", true},
        {"8 bits, colour table cut", palette8.substr(0, 54 + 100), false},
        {"no BMP at all", "PNG and more bytes than a header holds", false},
        {"empty", "", false},

        {"RLE8 whole", FullRle8, true},
        {"RLE8 whole 400 x 150", WholeRle8Banner, true},
        {"RLE8 400 x 150 cut to half its length", WholeRle8Banner.substr(0, WholeRle8Banner.size() / 2),
         false},
        {"RLE8 without its end-of-bitmap", Cut(FullRle8, 2), false},
        {"RLE8 cut inside the end-of-bitmap", Cut(FullRle8, 1), false},
        {"RLE8 early end-of-bitmap", rle::Bmp(4, 2, 8, Bytes({2, 5, 0, 1})), true},
        {"RLE8 end-of-bitmap at once", rle::Bmp(4, 2, 8, Bytes({0, 1})), true},
        {"RLE8 bytes after the end-of-bitmap", rle::Bmp(4, 2, 8, Bytes({0, 1, 9, 9, 9})), true},
        {"RLE8 empty stream", rle::Bmp(4, 2, 8, ""), false},
        {"RLE8 cut inside a run", rle::Bmp(4, 2, 8, Bytes({4})), false},
        {"RLE8 cut inside a move", rle::Bmp(4, 2, 8, Bytes({0, 2, 1})), false},
        {"RLE8 move, then end", rle::Bmp(4, 2, 8, Bytes({0, 2, 1, 1, 0, 1})), true},
        {"RLE8 absolute run cut", rle::Bmp(4, 2, 8, Bytes({0, 3, 1, 2})), false},
        {"RLE8 absolute run without its padding byte", rle::Bmp(4, 2, 8, Bytes({0, 3, 1, 2, 3})), false},
        {"RLE8 absolute run, padded, then end", rle::Bmp(4, 2, 8, Bytes({0, 3, 1, 2, 3, 0, 0, 1})), true},
        {"RLE8 runs past the row and the top",
         rle::Bmp(4, 2, 8, Bytes({200, 3, 0, 0, 0, 0, 0, 0, 9, 9, 0, 1})), true},
        {"RLE8 at 4 bits per pixel", rle::Bmp(4, 2, 4, Bytes({0, 1}), 1), false},
        {"RLE8 stored top-down", rle::Bmp(4, -2, 8, Bytes({0, 1})), false},

        {"RLE4 whole", rle::Bmp(4, 2, 4, Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 1})), true},
        {"RLE4 early end-of-bitmap", rle::Bmp(4, 2, 4, Bytes({3, 0x12, 0, 1})), true},
        {"RLE4 without its end-of-bitmap", rle::Bmp(4, 2, 4, Bytes({4, 0x12, 0, 0, 4, 0x34})), false},
        {"RLE4 absolute run of 5 in 4 bytes", rle::Bmp(4, 2, 4, Bytes({0, 5, 0x12, 0x34, 0x50, 0, 0, 1})),
         true},
        {"RLE4 absolute run of 5 cut", rle::Bmp(4, 2, 4, Bytes({0, 5, 0x12, 0x34, 0x50})), false},
        {"RLE4 at 8 bits per pixel", rle::Bmp(4, 2, 8, Bytes({0, 1}), 2), false},

        {"JPEG compression", rle::Bmp(4, 2, 8, Bytes({0, 1}), 4), false},
        {"bit fields at 8 bits", WithByte(palette8, 30, 3), false},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the results of the rows after it.
    for (const TValidityCase &c : cases)
        EXPECT_EQ(BmpIsValid(c.Bytes), c.Valid) << c.Name;
}

// An uncompressed picture comes out plain too, cut to the banner's part.
TEST(BmpToShow, GivesNothingForWhatIsNotValidAndThePlainFormOtherwise)
{
    std::string fault;
    EXPECT_FALSE(BmpToShow(Cut(FullRle8, 2), 400, 150, &fault));
    EXPECT_EQ(fault, BmpFault(Cut(FullRle8, 2)));
    EXPECT_NE(fault, "");
    EXPECT_FALSE(BmpToShow(Cut(SampleBmp(5, 3), 1), 400, 150));

    // SampleBmp's pixel bytes count up from the first stored (bottom) row:
    // 500 pixels of 3 bytes make rows of 1500 bytes.
    const std::string plain = SampleBmp(500, 20, 24);
    const auto shown = BmpToShow(plain, 400, 150, &fault);
    ASSERT_TRUE(shown);
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(rle::IsPlainForm(*shown));
    EXPECT_EQ(ReadBmpInfo(*shown)->Width, 400);
    EXPECT_EQ(ReadBmpInfo(*shown)->Height, 20);
    int wrong = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 400; ++x) {
            const std::uint32_t at = static_cast<std::uint32_t>((19 - y) * 1500 + 3 * x);
            const std::uint32_t expected = ((at + 2) & 0xFF) << 16 | ((at + 1) & 0xFF) << 8 | (at & 0xFF);
            wrong += rle::ColourAt(*shown, x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

struct TExpansionCase {
    const char *Name;
    std::string Bmp;
    std::vector<std::vector<unsigned>> Rows;  // indexes, top row first
};

TEST(BmpToShow, ExpandsRleWithUnsetPixelsAtIndexZero)
{
    const TExpansionCase cases[] = {
        {"whole RLE8", FullRle8, {{7, 7, 7, 7}, {5, 5, 5, 5}}},
        {"early end-of-bitmap", rle::Bmp(4, 2, 8, Bytes({2, 5, 0, 1})), {{0, 0, 0, 0}, {5, 5, 0, 0}}},
        {"short line", rle::Bmp(4, 2, 8, Bytes({1, 9, 0, 0, 4, 8, 0, 1})), {{8, 8, 8, 8}, {9, 0, 0, 0}}},
        {"move right 1, up 1",
         rle::Bmp(4, 2, 8, Bytes({1, 4, 0, 2, 1, 1, 2, 6, 0, 1})),
         {{0, 0, 6, 6}, {4, 0, 0, 0}}},
        {"absolute run", rle::Bmp(4, 2, 8, Bytes({0, 3, 1, 2, 3, 0, 0, 1})), {{0, 0, 0, 0}, {1, 2, 3, 0}}},
        {"run past the row's end is dropped",
         rle::Bmp(4, 2, 8, Bytes({9, 3, 0, 0, 1, 2, 0, 1})),
         {{2, 0, 0, 0}, {3, 3, 3, 3}}},
        {"RLE4 runs alternate nibbles",
         rle::Bmp(4, 2, 4, Bytes({4, 0x12, 0, 0, 3, 0x34, 0, 1})),
         {{3, 4, 3, 0}, {1, 2, 1, 2}}},
        {"RLE4 absolute run",
         rle::Bmp(4, 2, 4, Bytes({0, 3, 0x56, 0x70, 0, 1})),
         {{0, 0, 0, 0}, {5, 6, 7, 0}}},
    };
    for (const TExpansionCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto shown = BmpToShow(c.Bmp, 400, 150);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(rle::IsPlainForm(*shown));
        const auto info = ReadBmpInfo(*shown);
        ASSERT_TRUE(info);
        ASSERT_EQ(info->Height, static_cast<std::int32_t>(c.Rows.size()));
        ASSERT_EQ(info->Width, 4);
        EXPECT_TRUE(BmpIsValid(*shown));
        for (std::size_t y = 0; y < c.Rows.size(); ++y)
            for (std::size_t x = 0; x < c.Rows[y].size(); ++x)
                EXPECT_EQ(rle::ColourAt(*shown, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                          rle::Colour(c.Rows[y][x]))
                    << "x " << x << " y " << y;
    }
}

// A picture larger than the banner keeps its top-left part: the stream's
// last rows and first columns.
TEST(BmpToShow, CutsRleToTheTopLeftPart)
{
    const std::string whole = rle::Bmp(600, 300, 8, rle::Rle8Picture(600, 300));
    const auto shown = BmpToShow(whole, 400, 150);
    ASSERT_TRUE(shown);
    const auto info = ReadBmpInfo(*shown);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Width, 400);
    EXPECT_EQ(info->Height, 150);
    // Stream row r (from the bottom) starts with a run of index 1 + r * 5 % 200.
    for (const int top : {0, 1, 149}) {
        const int row = 299 - top;
        EXPECT_EQ(rle::ColourAt(*shown, 0, top), rle::Colour(static_cast<unsigned>(1 + (row * 5) % 200)))
            << top;
        EXPECT_EQ(rle::ColourAt(*shown, 7, top), rle::Colour(201)) << top;
    }
}

// A picture that declares 2^31 - 1 pixels a side in a few bytes: only the
// part shown is made, and the walk does not step through what it skips.
TEST(BmpToShow, TakesTheShownPartOfAPictureOfAnySize)
{
    constexpr std::int32_t side = 0x7FFFFFFF;
    std::string stream;
    for (int i = 0; i < 2000; ++i)
        stream += Bytes({255, 9, 0, 2, 255, 255});  // a run, then a move far up and right
    stream += Bytes({0, 1});
    const std::string bmp = rle::Bmp(side, side, 8, stream);
    EXPECT_TRUE(BmpIsValid(bmp));
    const auto shown = BmpToShow(bmp, 400, 150);
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadBmpInfo(*shown)->Width, 400);
    EXPECT_EQ(ReadBmpInfo(*shown)->Height, 150);
    // The runs lie far below the top rows: the part shown is index 0.
    EXPECT_EQ(rle::ColourAt(*shown, 0, 0), rle::Colour(0));
    EXPECT_EQ(rle::ColourAt(*shown, 399, 149), rle::Colour(0));
    EXPECT_FALSE(DecodeBmp(bmp, 1u << 20));  // too many pixels to convert
}

// A 1 x 1 picture of 16 bits with bit fields and a header of headerSize
// bytes, cut to size bytes: with a header of 41 to 51 bytes the masks (file
// offsets 54 to 65) lie partly after it.
std::string BitFieldsFile(std::uint32_t headerSize, std::size_t size)
{
    std::string bmp = pictures::WithHeaderSize(
        WriteBmp({1, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, Bytes({0x1F, 0x00, 0, 0})}), headerSize);
    bmp.resize(size, '\0');
    // The pixels right after the header, so that only the masks are missing.
    pictures::PutLE32(bmp, 10, 14 + headerSize);
    return bmp;
}

// The masks of a header shorter than 52 bytes are read inside the bytes or
// not at all: a file that ends before them is refused, whatever its pixel
// offset says.
TEST(BmpFault, BitFieldMasksMustLieInsideTheBytes)
{
    for (std::uint32_t headerSize = 41; headerSize <= 51; ++headerSize) {
        SCOPED_TRACE(headerSize);
        for (std::size_t size = 14 + headerSize + 4; size < 66; ++size) {
            // Exactly size bytes on the heap, so that a sanitizer sees any read past them.
            const std::string cut = BitFieldsFile(headerSize, size);
            const auto heap = std::make_unique<char[]>(size);
            std::copy(cut.begin(), cut.end(), heap.get());
            const std::string_view bytes(heap.get(), size);
            EXPECT_EQ(BmpFault(bytes),
                      "its bit-field masks end past the file's " + std::to_string(size) + " bytes");
            EXPECT_FALSE(DecodeBmp(bytes, 100));
            EXPECT_FALSE(BmpToShow(bytes, 400, 150));
        }
        // With the masks in the bytes, they are read from offset 54: the
        // pixel 0x001F is pure blue under 5-6-5.
        std::string whole = BitFieldsFile(headerSize, 70);
        pictures::PutLE32(whole, 10, 66);
        whole[66] = 0x1F;
        const auto decoded = DecodeBmp(whole, 100);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->Pixels, std::vector<std::uint32_t>{0x0000FF});
    }
}

TEST(BmpFault, NamesWhatIsWrong)
{
    const std::string plain = SampleBmp(5, 3, 24);
    const std::string palette8 = SampleBmp(4, 2, 8);
    auto with32 = [](std::string bytes, std::size_t at, std::uint32_t value) {
        pictures::PutLE32(bytes, at, value);
        return bytes;
    };
    const struct {
        const char *Name;
        std::string Bytes;
        std::string Fault;
    } cases[] = {
        {"valid", plain, ""},
        {"valid RLE8", FullRle8, ""},
        {"empty", "", "no BMP file header"},
        {"a PNG", "\x89PNG\r\n\x1a\n and more bytes than a header", "no BMP file header"},
        {"30-byte header", with32(plain, 14, 30), "a header of 30 bytes, which no BMP has"},
        {"header cut", plain.substr(0, 40), "its header ends past the file's 40 bytes"},
        {"124-byte header in 102 bytes", with32(plain, 14, 124),
         "its header of 124 bytes ends past the file's 102 bytes"},
        {"two planes", WithByte(plain, 26, 2), "2 colour planes, not 1"},
        {"7 bits", WithByte(plain, 28, 7), "7 bits per pixel, which no BMP has"},
        {"width 0", with32(plain, 18, 0), "a width of 0"},
        {"height 0", with32(plain, 22, 0), "a height of 0"},
        {"JPEG", with32(plain, 30, 4), "compression 4, which no banner has"},
        {"bit fields at 8 bits", WithByte(palette8, 30, 3), "bit fields at 8 bits per pixel"},
        {"RLE8 at 24 bits", WithByte(plain, 30, 1), "RLE8 at 24 bits per pixel"},
        {"RLE8 top-down", rle::Bmp(4, -2, 8, Bytes({0, 1})), "RLE8 stored top-down"},
        {"300 colours", with32(palette8, 46, 300), "a colour table of 300 colours (256 at most)"},
        {"table cut", palette8.substr(0, 54 + 100), "its colour table ends past the file's 154 bytes"},
        {"pixels far away", with32(plain, 10, 5000),
         "its pixels start at offset 5000, past the file's 102 bytes"},
        {"rows cut", Cut(plain, 1), "its rows take 48 bytes from offset 54, and the file holds 47 there"},
        {"RLE8 without its end", Cut(FullRle8, 2), "its RLE8 stream ends before an end-of-bitmap code"},
        {"RLE4 without its end", rle::Bmp(4, 2, 4, Bytes({4, 0x12})),
         "its RLE4 stream ends before an end-of-bitmap code"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BmpFault(c.Bytes), c.Fault) << c.Name;
        EXPECT_EQ(BmpIsValid(c.Bytes), c.Fault.empty()) << c.Name;
    }
}

// Every depth and compression, behind every header from 40 to 128 bytes,
// comes out in the plain form with the picture's own colours.
TEST(BmpToShow, EveryHeaderAndDepthComesOutPlainInItsColours)
{
    const pictures::TBmpForm forms[] = {
        {1}, {4}, {8}, {16}, {16, true}, {24}, {24, false, true}, {32}, {32, true}, {32, true, true},
    };
    for (std::uint32_t headerSize = 40; headerSize <= 128; ++headerSize)
        for (const pictures::TBmpForm &form : forms) {
            // Colours every depth holds exactly; two for one bit.
            const TRgbPicture picture = pictures::Blocks(13, 7, form.Bits == 1 ? 2 : 8);
            SCOPED_TRACE(testing::Message()
                         << headerSize << "-byte header, " << form.Bits << " bits"
                         << (form.BitFields ? ", bit fields" : "") << (form.TopDown ? ", top-down" : ""));
            const std::string bmp = pictures::WithHeaderSize(pictures::Bmp(picture, form), headerSize);
            ASSERT_EQ(BmpFault(bmp), "");
            const auto shown = BmpToShow(bmp, 400, 150);
            ASSERT_TRUE(shown);
            ASSERT_TRUE(rle::IsPlainForm(*shown));
            std::vector<std::uint32_t> colours;
            for (std::int32_t y = 0; y < 7; ++y)
                for (std::int32_t x = 0; x < 13; ++x)
                    colours.push_back(rle::ColourAt(*shown, x, y));
            ASSERT_EQ(colours, picture.Pixels);
            ASSERT_EQ(DecodeBmp(bmp, 1000)->Pixels, picture.Pixels);
        }
    const std::string rle8 = pictures::WithHeaderSize(FullRle8, 124);
    ASSERT_TRUE(BmpToShow(rle8, 400, 150));
    EXPECT_EQ(rle::ColourAt(*BmpToShow(rle8, 400, 150), 0, 0), rle::Colour(7));
}

// Masks that no common writer makes: all ones, with a gap, none at all.
// What the window shows is what kvn converts.
TEST(BmpToShow, ShowsOddMasksInDecodeBmpsColours)
{
    const struct {
        const char *Name;
        std::uint32_t Masks[3];
        std::uint32_t Colour;  // of the 16-bit pixel 0x8001
    } cases[] = {
        {"red all ones", {0xFFFFFFFF, 0x07E0, 0x001F}, 0x000008},
        {"red 0x8001, with a gap", {0x8001, 0x07E0, 0x001F}, 0xFF0008},
        {"no green", {0xF800, 0, 0x001F}, 0x830008},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::uint32_t headerSize : {40u, 52u, 56u, 108u, 124u}) {
            const std::string bmp = pictures::WithHeaderSize(
                WriteBmp({1, 1, 16, 3, {c.Masks[0], c.Masks[1], c.Masks[2]}, Bytes({0x01, 0x80, 0, 0})}),
                headerSize);
            const auto shown = BmpToShow(bmp, 400, 150);
            ASSERT_TRUE(shown) << headerSize;
            EXPECT_EQ(rle::ColourAt(*shown, 0, 0), c.Colour) << headerSize;
            EXPECT_EQ(DecodeBmp(bmp, 1)->Pixels, std::vector<std::uint32_t>{c.Colour}) << headerSize;
        }
    }
}

// The widest fit is found by halving, and it is the one counting down
// from the width would find.
TEST(LargestPaletteFit, HalvesItsWayToTheWidestPictureThatFits)
{
    auto countingDown = [](std::int64_t width, std::int64_t height, std::uint64_t maxBytes) {
        for (std::int64_t w = width; w > 0; --w) {
            const std::int64_t h = height * w / width;
            if (h > 0 && PaletteBmpSize(w, h) <= maxBytes)
                return std::pair{w, h};
        }
        return std::pair<std::int64_t, std::int64_t>{0, 0};
    };
    const std::pair<std::int64_t, std::int64_t> sizes[] = {
        {800, 600}, {600, 800},  {400, 150},  {1, 1},     {5000, 1},
        {1, 5000},  {100000, 3}, {3, 100000}, {997, 991},
    };
    for (const auto &[width, height] : sizes)
        for (const std::uint64_t maxBytes :
             {std::uint64_t{PackageBannerMaxLength}, std::uint64_t{1100}, std::uint64_t{1000}}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " in " << maxBytes);
            const TPaletteFit fit = LargestPaletteFit(width, height, maxBytes);
            EXPECT_EQ(std::pair(fit.Width, fit.Height), countingDown(width, height, maxBytes));
            EXPECT_LE(fit.SizesWeighed, 20);
        }

    // 252 x 252 takes 1078 + 252 * 252 = 64,582 bytes; 253 x 253, with rows of 256, 65,846.
    constexpr std::int64_t side = 0x7FFFFFFF;
    const TPaletteFit square = LargestPaletteFit(side, side, PackageBannerMaxLength);
    EXPECT_EQ(square.Width, 252);
    EXPECT_EQ(square.Height, 252);
    EXPECT_LE(square.SizesWeighed, 33);
    const TPaletteFit strip = LargestPaletteFit(side, 1, PackageBannerMaxLength);
    EXPECT_EQ(strip.Width, 0);  // one row of it is already too long
    EXPECT_LE(strip.SizesWeighed, 1);
}

}  // namespace
