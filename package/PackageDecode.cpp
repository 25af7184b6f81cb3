/*
 * Combines the scrambled regions with the key by XOR; decoding then copies the parameter bytes,
 * which are plain only after that step.
 */
#include "package/PackageDecode.h"

#include <stdexcept>

void ScrambleRegions(std::span<std::uint8_t> bytes)
{
    if (bytes.size() < PackageTrailerOffset)
        throw std::invalid_argument("package bytes too short to descramble");
    const std::span<const std::uint8_t> key = bytes.subspan(PackageKeyOffset, PackageKeySize);
    for (const TScrambledRegion &region : PackageScrambledRegions) {
        const std::span<std::uint8_t> data = bytes.subspan(region.Start, region.Length);
        // The banner region of 0x10000 bytes runs through the 0x4000-byte key four times.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] ^= key[i % PackageKeySize];
    }
}

void DecodeBuffer(TPackageBuffer &buffer, TPackageSums &sums)
{
    ScrambleRegions(buffer);
    for (std::size_t i = 0; i < PackageParamCount; ++i)
        sums[PackageSumFirstParam + i] = buffer[PackageParamsOffset + i];
}
