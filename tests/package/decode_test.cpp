/*
 * Checks the descrambling, an XOR of each scrambled region with the key kept in the buffer itself.
 * DecodeBuffer works in place and also copies the four parameter bytes into the sums array. The
 * key region is not changed by it, which is why the tests can read the key afterwards and why a
 * second pass undoes the first.
 */
#include "PackageTestSupport.h"

namespace {

// A buffer of zeros with a key whose bytes all differ from their neighbours,
// so that a wrong key index shows.
std::unique_ptr<TPackageBuffer> ZeroBufferWithKey()
{
    auto buffer = std::make_unique<TPackageBuffer>();
    buffer->fill(0);
    const TPackageKey key = MakeKey(7);
    std::copy(key.begin(), key.end(), buffer->begin() + PackageKeyOffset);
    return buffer;
}

TEST(Decode, KeyIndexRestartsForEveryRegion)
{
    auto buffer = ZeroBufferWithKey();
    // Reads the key from the buffer on each call, so it serves both before and after the
    // descrambling.
    const auto key = [&buffer](std::size_t i) { return (*buffer)[PackageKeyOffset + i]; };
    // If these two were equal, a key index off by 0x100 could go unnoticed.
    ASSERT_NE(key(0), key(0x100));
    TPackageSums sums{};
    // The regions hold zeros, and 0 XOR k is k, so each byte now shows which key byte was applied
    // to it.
    DecodeBuffer(*buffer, sums);
    struct TProbe {
        std::size_t Offset;
        std::size_t KeyIndex;
    };
    // The key repeats every 0x4000 bytes: banner offset 0xC001 is 3 x 0x4000 + 1 and uses index 1,
    // image offset 0x1C000 + 5 is 7 x 0x4000 + 5 and uses index 5.
    const TProbe probes[] = {
        {PackageParamsOffset, 0},
        {PackageParamsOffset + 0xFF, 0xFF},
        {PackageNotesOffset, 0},
        {PackageNotesOffset + 0x3FFF, 0x3FFF},
        {PackageBannerOffset, 0},
        {PackageBannerOffset + 0x4000, 0},
        {PackageBannerOffset + 0xC001, 1},
        {PackageImageOffset, 0},
        {PackageImageOffset + 0x1C000 + 5, 5},
        {PackageAuxOffset, 0},
        {PackageAuxOffset + 0xFFF, 0xFFF},
    };
    for (const TProbe &p : probes)
        EXPECT_EQ((*buffer)[p.Offset], key(p.KeyIndex)) << std::hex << p.Offset;
    // Plain blocks and the trailer are left alone.
    EXPECT_EQ((*buffer)[0], 0);
    EXPECT_EQ((*buffer)[PackageTrailerOffset], 0);
    EXPECT_EQ((*buffer)[PackageBufferSize - 1], 0);
}

TEST(Decode, ParameterBytesAreStoredBytesXorFirstKeyBytes)
{
    auto buffer = ZeroBufferWithKey();
    const std::uint8_t stored[4] = {0x00, 0x5A, 0xA5, 0xFF};
    std::copy(std::begin(stored), std::end(stored), buffer->begin() + PackageParamsOffset);
    TPackageSums sums{};
    // A value no checksum step left here, so an overwritten counter would show.
    sums.fill(-1);
    DecodeBuffer(*buffer, sums);
    for (std::size_t i = 0; i < 4; ++i) {
        const int expected = stored[i] ^ (*buffer)[PackageKeyOffset + i];
        EXPECT_EQ(sums[PackageSumFirstParam + i], expected) << i;
        EXPECT_EQ(ParameterBytes(sums)[i], expected) << i;
    }
    EXPECT_EQ(sums[0], -1);  // the checksum sums are untouched
}

TEST(Decode, DescramblingTwiceRestoresTheStoredBytes)
{
    const auto package = BuildPackage(SamplePackageContents());
    auto buffer = std::make_unique<TPackageBuffer>();
    std::fill(buffer->begin(), buffer->end(), 0x33);
    std::copy(package.begin(), package.end(), buffer->begin());
    const TPackageBuffer stored = *buffer;
    TPackageSums sums{};
    DecodeBuffer(*buffer, sums);
    // Rules out a descrambling that does nothing, which would pass the comparison after the second
    // call.
    EXPECT_NE(*buffer, stored);
    DecodeBuffer(*buffer, sums);
    EXPECT_EQ(*buffer, stored);
}

TEST(Decode, ScrambleRefusesBytesShorterThanTheRegions)
{
    // One byte short of the trailer's start, so the last scrambled region is incomplete.
    std::vector<std::uint8_t> bytes(PackageTrailerOffset - 1, 0);
    EXPECT_THROW(ScrambleRegions(bytes), std::invalid_argument);
}

}  // namespace
