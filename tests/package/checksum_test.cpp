/*
 * Checks the package checksum with trailers worked out by hand, with changed bytes and with
 * unusual counts. The sums are eight counters, one for each bit position, followed by a byte total
 * and a bit total, and the trailer stores them as ten little-endian 32-bit values.
 * CalcCheckSummInBuffer adds to an array the caller has zeroed, and VerifyCheckSum compares it
 * with the trailer, taking the number of loaded bytes into account. Some cases go through a real
 * file, while those that need many variations work on one buffer in memory.
 */
#include "PackageTestSupport.h"

namespace {

// The lowest byte goes first: 0x0003D100 is stored as 00 D1 03 00. The caller must leave room for
// four bytes at the offset.
void PutUInt32LE(std::vector<std::uint8_t> &bytes, std::size_t offset, std::uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Goes through a file on disk, so loading is exercised together with the comparison.
bool Verifies(const std::vector<std::uint8_t> &fileBytes)
{
    TScratchDir dir;
    WriteFile(dir.File("p.kvn"), fileBytes);
    TLoadedBuffer loaded;
    return loaded.LoadAndVerify(dir.File("p.kvn"));
}

// With no bit set anywhere all ten sums are 0, which is also what the zero trailer holds.
TEST(Checksum, AllZeroPackageVerifies)
{
    EXPECT_TRUE(Verifies(ZeroPackage()));
}

TEST(Checksum, AllOnesPackageVerifiesWithItsTrailer)
{
    auto bytes = ZeroPackage();
    std::fill_n(bytes.begin(), PackageTrailerOffset, 0xFF);
    // Each covered byte has all its bits set, so every bit counter reaches the number of covered
    // bytes, 0x3D100 or 250,112.
    for (std::size_t k = 0; k < 8; ++k)
        PutUInt32LE(bytes, PackageTrailerOffset + 4 * k, 0x0003D100);
    // The byte total is 250,112 x 255 = 63,778,560.
    PutUInt32LE(bytes, 0x3D120, 0x03CD2F00);
    // The bit total is 250,112 x 8 = 2,000,896.
    PutUInt32LE(bytes, 0x3D124, 0x001E8800);
    // These four checks pin the byte order of the trailer itself, apart from what the verification
    // makes of it.
    EXPECT_EQ(bytes[PackageTrailerOffset], 0x00);
    EXPECT_EQ(bytes[PackageTrailerOffset + 1], 0xD1);
    EXPECT_EQ(bytes[0x3D127], 0x00);
    EXPECT_EQ(bytes[0x3D126], 0x1E);
    EXPECT_TRUE(Verifies(bytes));
}

TEST(Checksum, SingleByteFiveVerifiesWithItsTrailer)
{
    auto bytes = ZeroPackage();
    bytes[0] = 0x05;
    // 5 has bits 0 and 2 set, so the counters at trailer offsets 0 and 8 are 1, the byte total is
    // 5 and the bit total is 2.
    PutUInt32LE(bytes, PackageTrailerOffset + 0, 1);
    PutUInt32LE(bytes, PackageTrailerOffset + 8, 1);
    PutUInt32LE(bytes, 0x3D120, 5);
    PutUInt32LE(bytes, 0x3D124, 2);
    EXPECT_TRUE(Verifies(bytes));
    // 6 has bits 1 and 2 set: the counters for bits 0 and 1 and the byte total no longer match.
    bytes[0] = 0x06;  // same bit total, other bits
    EXPECT_FALSE(Verifies(bytes));
}

// One package, changed one byte at a time: in memory, as the verification
// sees the loaded bytes.
TEST(Checksum, AnyChangedCoveredByteFailsAndBytesAfterTrailerDoNot)
{
    const auto package = BuildPackage(SamplePackageContents());
    auto buffer = std::make_unique<TPackageBuffer>();
    // Non-zero filler behind the package shows that the bytes after the trailer do not enter the
    // sums.
    std::fill(buffer->begin(), buffer->end(), 0x5A);
    std::copy(package.begin(), package.end(), buffer->begin());
    auto verifies = [&buffer] {
        // Fresh sums on every call; left-over values would make each later verification fail.
        TPackageSums sums{};
        CalcCheckSummInBuffer(*buffer, sums, PackageChecksumCount);
        return VerifyCheckSum(*buffer, sums, PackageBufferSize);
    };
    // Without this starting point the failures expected below would prove nothing.
    ASSERT_TRUE(verifies());

    std::vector<std::size_t> covered{0,
                                     1,
                                     0x3FFF,
                                     PackageKeyOffset,
                                     PackageKeyOffset + 0x1234,
                                     0x7FFF,
                                     PackageParamsOffset,
                                     PackageNotesOffset,
                                     PackageNotesTextOffset,
                                     PackageBannerOffset,
                                     0x12345,
                                     PackageImageOffset,
                                     0x2ABCD,
                                     PackageAuxOffset,
                                     0x3D0FF};
    // The step is 4096 + 3, so the probes move through different positions within the 4096-byte
    // blocks instead of hitting the same one each time.
    for (std::size_t offset = 97; offset < PackageTrailerOffset; offset += 4099)
        covered.push_back(offset);
    for (const std::size_t offset : covered) {
        // 0x01 flips a single bit and 0xFF flips all eight. Flipping 0x55 to 0xAA keeps the bit
        // total at 4, but the separate counters still change. The second XOR restores the byte, so
        // each probe starts from a valid package.
        for (const std::uint8_t delta : {std::uint8_t{0x01}, std::uint8_t{0xFF}}) {
            (*buffer)[offset] = static_cast<std::uint8_t>((*buffer)[offset] ^ delta);
            EXPECT_FALSE(verifies()) << "offset " << offset << " delta " << int{delta};
            (*buffer)[offset] = static_cast<std::uint8_t>((*buffer)[offset] ^ delta);
        }
    }
    // The first byte after the trailer, one further on and the last of the buffer.
    for (const std::size_t offset : {PackageMinimumSize, std::size_t{0x3E000}, PackageBufferSize - 1}) {
        (*buffer)[offset] ^= 0xFF;
        EXPECT_TRUE(verifies()) << "offset " << offset;
    }
}

// The buffer holds a whole package with its trailer; only the count of
// loaded bytes differs.
TEST(Checksum, ALoadShorterThanAPackageNeverVerifies)
{
    const auto package = BuildPackage(SamplePackageContents());
    auto buffer = std::make_unique<TPackageBuffer>();
    buffer->fill(0x00);
    std::copy(package.begin(), package.end(), buffer->begin());
    TPackageSums sums{};
    // Computed once over the whole package, so that only the loaded count can decide the outcome
    // in the table.
    CalcCheckSummInBuffer(*buffer, sums, PackageChecksumCount);
    const struct {
        std::size_t Loaded;
        bool Verifies;
    } cases[] = {
        {0, false},
        {1, false},
        {PackageTrailerOffset, false},
        {PackageMinimumSize - 1, false},
        {PackageMinimumSize, true},
        {PackageBufferSize, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VerifyCheckSum(*buffer, sums, c.Loaded), c.Verifies) << c.Loaded;
}

TEST(Checksum, CountIsCappedAndNonPositiveCountsNothing)
{
    auto buffer = std::make_unique<TPackageBuffer>();
    std::fill(buffer->begin(), buffer->end(), 0x01);
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int.
    for (const std::int32_t count : {0, -1, -2147483647 - 1}) {
        TPackageSums sums{};
        CalcCheckSummInBuffer(*buffer, sums, count);
        EXPECT_EQ(sums, TPackageSums{}) << count;
    }
    TPackageSums sums{};
    // The count is far larger than the buffer and must be cut to its size, or the loop would read
    // past the end.
    CalcCheckSummInBuffer(*buffer, sums, 2147483647);
    // Bytes of 0x01 have only bit 0 set, so that counter, the byte total and the bit total all
    // equal the number of bytes, and the counter for bit 1 stays 0.
    EXPECT_EQ(sums[0], static_cast<std::int32_t>(PackageBufferSize));
    EXPECT_EQ(sums[1], 0);
    EXPECT_EQ(sums[PackageSumByteTotal], static_cast<std::int32_t>(PackageBufferSize));
    EXPECT_EQ(sums[PackageSumBitTotal], static_cast<std::int32_t>(PackageBufferSize));
    // The step adds: it does not zero the sums.
    CalcCheckSummInBuffer(*buffer, sums, 10);
    EXPECT_EQ(sums[0], static_cast<std::int32_t>(PackageBufferSize + 10));
}

TEST(Checksum, ReadInt32LEIsSignedLittleEndianAndBounded)
{
    auto buffer = std::make_unique<TPackageBuffer>();
    buffer->fill(0);
    (*buffer)[0x10] = 0xFE;
    (*buffer)[0x11] = 0xFF;
    (*buffer)[0x12] = 0xFF;
    (*buffer)[0x13] = 0xFF;
    EXPECT_EQ(ReadInt32LE(*buffer, 0x10), -2);
    // One byte further on the value is made of FF FF FF 00, so the sign is gone.
    EXPECT_EQ(ReadInt32LE(*buffer, 0x11), 0x00FFFFFF);
    EXPECT_NO_THROW(ReadInt32LE(*buffer, PackageBufferSize - 4));
    EXPECT_THROW(ReadInt32LE(*buffer, PackageBufferSize - 3), std::out_of_range);
    // Adding 4 to this offset wraps round to 3, so a bounds check written as offset + 4 would let
    // it through.
    EXPECT_THROW(ReadInt32LE(*buffer, static_cast<std::size_t>(-1)), std::out_of_range);
}

}  // namespace
