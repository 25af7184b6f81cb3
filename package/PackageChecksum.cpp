/*
 * Counts, for each bit position, how many bytes have that bit set, adds a byte sum and a set-bit
 * total, and compares the ten results with the stored trailer. CalcCheckSummInBuffer only adds to
 * sums that the load has zeroed, so a second call without a new load counts the bytes twice.
 * Checking and building share AccumulateSums and TrailerOfSums, which keeps their trailers in one
 * format.
 */
#include "package/PackageChecksum.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace {

// The sums wrap as unsigned 32-bit numbers: repeated summing without a new
// load must not overflow a signed int.
void AddToSum(std::int32_t &sum, std::uint32_t amount)
{
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + amount);
}

void AccumulateSums(std::span<const std::uint8_t> bytes, TPackageSums &sums)
{
    // The bytes 0x03 and 0x01 give bit counts 2, 1, 0 and so on, a byte total of 4 and a bit total
    // of 3.
    std::array<std::uint32_t, 8> bitCounts{};
    std::uint32_t byteTotal = 0;
    std::uint32_t bitTotal = 0;
    for (const std::uint8_t byte : bytes) {
        for (unsigned k = 0; k < 8; ++k)
            bitCounts[k] += (byte >> k) & 1u;
        byteTotal += byte;
        bitTotal += static_cast<std::uint32_t>(std::popcount(byte));
    }
    for (std::size_t k = 0; k < 8; ++k)
        AddToSum(sums[k], bitCounts[k]);
    AddToSum(sums[PackageSumByteTotal], byteTotal);
    AddToSum(sums[PackageSumBitTotal], bitTotal);
}

void StoreUInt32LE(std::uint8_t *out, std::uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, PackageTrailerSize> TrailerOfSums(const TPackageSums &sums)
{
    std::array<std::uint8_t, PackageTrailerSize> trailer{};
    // Sums 10 to 13 hold parameter bytes and stay out of the trailer.
    for (std::size_t k = 0; k < 10; ++k)
        StoreUInt32LE(trailer.data() + 4 * k, static_cast<std::uint32_t>(sums[k]));
    return trailer;
}

}  // namespace

void CalcCheckSummInBuffer(const TPackageBuffer &buffer, TPackageSums &sums, std::int32_t count)
{
    // A negative count cast to size_t would be huge, and min would turn it into the whole buffer.
    if (count <= 0)
        return;
    const std::size_t length = std::min(static_cast<std::size_t>(count), buffer.size());
    AccumulateSums(std::span<const std::uint8_t>(buffer.data(), length), sums);
}

bool StoredTrailerMatches(const TPackageBuffer &buffer, std::size_t loaded)
{
    TPackageSums sums{};
    CalcCheckSummInBuffer(buffer, sums, PackageChecksumCount);
    return VerifyCheckSum(buffer, sums, loaded);
}

bool VerifyCheckSum(const TPackageBuffer &buffer, const TPackageSums &sums, std::size_t loaded)
{
    if (loaded < PackageMinimumSize)
        return false;
    const auto expected = TrailerOfSums(sums);
    return std::equal(expected.begin(), expected.end(), buffer.begin() + PackageTrailerOffset);
}

std::int32_t ReadInt32LE(const TPackageBuffer &buffer, std::size_t offset)
{
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (offset > buffer.size() || buffer.size() - offset < 4)
        throw std::out_of_range("32-bit number outside the package buffer");
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(buffer[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

std::array<std::uint8_t, PackageTrailerSize> ComputeTrailer(std::span<const std::uint8_t> covered)
{
    TPackageSums sums{};
    AccumulateSums(covered, sums);
    return TrailerOfSums(sums);
}
