/*
 * Checks what is read out of a descrambled buffer: notes and banner, each stored as a 32-bit
 * length followed by its bytes, the image to send, the lines of the notes text, and the header
 * fields of a bitmap. The buffers are filled with a counting pattern instead of a real package, so
 * that a wrong offset or length changes the result. The remaining cases feed strings directly to
 * the line splitter and the header reader.
 */
#include "PackageTestSupport.h"

namespace {

void PutInt32LE(TPackageBuffer &buffer, std::size_t offset, std::int32_t value)
{
    // Converted to unsigned first, so that the shifts also work on negative lengths: -7 is stored
    // as F9 FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (unsigned i = 0; i < 4; ++i)
        buffer[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::unique_ptr<TPackageBuffer> CountingBuffer()
{
    auto buffer = std::make_unique<TPackageBuffer>();
    // 251 is prime and so shares no factor with the power-of-two block sizes; bytes 256 or 0x4000
    // positions apart differ, where a plain i % 256 would repeat.
    for (std::size_t i = 0; i < buffer->size(); ++i)
        (*buffer)[i] = static_cast<std::uint8_t>(i % 251);
    return buffer;
}

// Does no bounds check: first + count must stay within the buffer, which the expected lengths in
// the table do.
std::string BufferBytes(const TPackageBuffer &buffer, std::size_t first, std::size_t count)
{
    return std::string(reinterpret_cast<const char *>(buffer.data() + first), count);
}

struct TLengthCase {
    std::int32_t Stored;
    std::size_t Expected;
};

// Lengths as they come from a descrambled buffer: within the region, just
// past it (the following bytes are taken as they stand), negative, and past
// the end of the buffer (cut to what the buffer holds).
TEST(Extract, NotesAndBannerLengths)
{
    const std::size_t notesRoom = PackageBufferSize - PackageNotesTextOffset;
    const std::size_t bannerRoom = PackageBufferSize - PackageBannerDataOffset;
    // Ties the literal numbers in the table to the layout; if an offset changes, the test stops
    // here and not in a puzzling row.
    ASSERT_EQ(notesRoom, 222973u);
    ASSERT_EQ(bannerRoom, 206589u);
    struct TField {
        std::size_t LengthOffset;
        std::string (*Extract)(const TPackageBuffer &);
        std::vector<TLengthCase> Cases;
    };
    // For the notes, 16380 fills the region and 16381 already runs into the next one, yet is
    // returned in full. 222973 reaches the last byte of the buffer, and 222974 is cut back to it.
    const TField fields[] = {
        {PackageNotesOffset,
         ExtractNotes,
         {{25, 25},
          {0, 0},
          {16380, 16380},
          {16381, 16381},
          {40000, 40000},
          {-1, 0},
          {-2147483647 - 1, 0},
          {222973, 222973},
          {222974, 222973},
          {2147483647, 222973}}},
        {PackageBannerOffset,
         ExtractBanner,
         {{1078, 1078},
          {0, 0},
          {65532, 65532},
          {65533, 65533},
          {-7, 0},
          {206589, 206589},
          {206590, 206589},
          {2147483647, 206589}}},
    };
    for (const TField &field : fields) {
        for (const TLengthCase &c : field.Cases) {
            // A new buffer each time, because the length written for one case overwrites part of
            // the pattern.
            auto buffer = CountingBuffer();
            PutInt32LE(*buffer, field.LengthOffset, c.Stored);
            const std::string bytes = field.Extract(*buffer);
            EXPECT_EQ(bytes, BufferBytes(*buffer, field.LengthOffset + 4, c.Expected))
                << std::hex << field.LengthOffset << std::dec << " length " << c.Stored;
        }
    }
}

TEST(Extract, ImageToSendIsTheFirstBlocksOfTheImageRegion)
{
    auto buffer = CountingBuffer();
    const auto image = ImageToSend(*buffer);
    // 122,880 bytes are 8,192 fewer than the region of 131,072 holds.
    EXPECT_EQ(image.size(), 122880u);
    // Equal addresses mean that the result points into the buffer and is no copy, so it must not
    // outlive the buffer.
    EXPECT_EQ(image.data(), buffer->data() + PackageImageOffset);
}

struct TSplitCase {
    std::string Text;
    std::vector<std::string> Lines;
};

TEST(NotesText, SplitsAtCrLfLoneCrAndLoneLf)
{
    // CR LF counts as one break, but LF CR as two, so "a\n\rb" has an empty line in the middle. A
    // break at the end starts no further line: "one\r\n" is one line, and "\r\n" alone is one
    // empty line. Zero bytes are ordinary text, hence the strings built with an explicit length.
    const TSplitCase cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\ntwo", {"one", "two"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {std::string("x\0y\r\n\0", 6), {std::string("x\0y", 3), std::string("\0", 1)}},
        {"\xC2\xE5\xF0\xF1\xE8\xFF\r\n", {"\xC2\xE5\xF0\xF1\xE8\xFF"}},
    };
    for (const TSplitCase &c : cases)
        EXPECT_EQ(SplitNoteLines(c.Text), c.Lines) << testing::PrintToString(c.Text);
}

TEST(BmpInfo, ReadsInfoAndCoreHeaders)
{
    const auto info = ReadBmpInfo(SampleBmp(400, 150, 8));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Width, 400);
    EXPECT_EQ(info->Height, 150);
    EXPECT_FALSE(info->TopDown);
    EXPECT_EQ(info->BitsPerPixel, 8);
    EXPECT_EQ(ReadBmpInfo(SampleBmp(3, 2))->BitsPerPixel, 24);

    std::string topDown = SampleBmp(3, 2);
    // The height is the little-endian value at offset 22. A negative one marks rows stored from
    // the top, and the reader reports it as height 2 with TopDown set.
    topDown[22] = static_cast<char>(0xFE);  // height -2
    topDown[23] = topDown[24] = topDown[25] = static_cast<char>(0xFF);
    const auto flipped = ReadBmpInfo(topDown);
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->Height, 2);
    EXPECT_TRUE(flipped->TopDown);

    // BITMAPCOREHEADER: 16-bit width and height.
    const std::string core(
        "BM\x1A\0\0\0\0\0\0\0\x1A\0\0\0"
        "\x0C\0\0\0"
        "\x05\0\x03\0\x01\0\x08\0",
        26);
    // The explicit length, 14 + 12 = 26 bytes, is needed because the literal contains zero bytes
    // and would otherwise end at the first one.
    const auto old = ReadBmpInfo(core);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->Width, 5);
    EXPECT_EQ(old->Height, 3);
    EXPECT_EQ(old->BitsPerPixel, 8);
}

TEST(BmpInfo, RejectsWhatIsNoBmpHeader)
{
    const std::string good = SampleBmp(4, 4);
    // The shortened header has 53 - 13 = 40 bytes, less than the 54 of the two headers; the last
    // entry has a wrong signature.
    std::vector<std::string> bad{"", "BM", "PNG", good.substr(0, 53 - 13), "XM" + good.substr(2)};
    std::string planes = good;
    // The plane count at offset 26 has to be 1.
    planes[26] = 2;
    bad.push_back(planes);
    std::string depth = good;
    // 7 is not a bit depth the format knows.
    depth[28] = 7;
    bad.push_back(depth);
    std::string headerSize = good;
    // The header size at offset 14 tells the kinds of header apart; 20 is neither the 12 of the
    // core header nor the 40 of the info header.
    headerSize[14] = 20;
    bad.push_back(headerSize);
    std::string zeroWidth = good;
    // The sample is 4 wide, so clearing the low byte makes the width 0.
    zeroWidth[18] = 0;
    bad.push_back(zeroWidth);
    for (const std::string &bytes : bad)
        EXPECT_FALSE(ReadBmpInfo(bytes)) << testing::PrintToString(bytes.substr(0, 30));
}

}  // namespace
