// The one validity check of banner bitmaps, and the form the window draws.

#include "PackageTestSupport.h"
#include "RleBmp.h"

namespace {

using rle::Bytes;

std::string Cut(std::string bytes, std::size_t drop)
{
    bytes.resize(bytes.size() - drop);
    return bytes;
}

std::string WithByte(std::string bytes, std::size_t at, int value)
{
    bytes[at] = static_cast<char>(value);
    return bytes;
}

struct TValidityCase {
    const char *Name;
    std::string Bytes;
    bool Valid;
};

// 4 x 2 pictures unless said otherwise; rows count from the bottom.
const std::string FullRle8 = rle::Bmp(4, 2, 8, Bytes({4, 5, 0, 0, 4, 7, 0, 1}));
const std::string WholeRle8Banner = rle::Bmp(400, 150, 8, rle::Rle8Picture(400, 150));

TEST(BmpIsValid, TellsWholeBitmapsFromCutOffAndMalformedOnes)
{
    const std::string plain = SampleBmp(5, 3, 24);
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

}  // namespace
