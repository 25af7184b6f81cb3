/*
 * Takes the parts out of a buffer that DecodeBuffer has already descrambled. Notes and banner are
 * length-prefixed blocks read by one helper and returned as copies. The image is a view into the
 * buffer, so it must not outlive the buffer and shows later changes to it.
 */
#include "package/PackageExtract.h"

#include "package/PackageChecksum.h"

#include <algorithm>

namespace {

std::string ExtractCounted(const TPackageBuffer &buffer, std::size_t lengthOffset)
{
    const std::int32_t stored = ReadInt32LE(buffer, lengthOffset);
    const std::size_t dataOffset = lengthOffset + 4;
    // A negative length is raised to 0 before the unsigned cast, which would otherwise make it
    // huge. For the notes the cap is 256,001 - 33,028 = 222,973 bytes.
    const std::size_t length =
        std::min(static_cast<std::size_t>(std::max(stored, 0)), buffer.size() - dataOffset);
    const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(dataOffset);
    return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::string ExtractNotes(const TPackageBuffer &buffer)
{
    return ExtractCounted(buffer, PackageNotesOffset);
}

std::string ExtractBanner(const TPackageBuffer &buffer)
{
    return ExtractCounted(buffer, PackageBannerOffset);
}

std::span<const std::uint8_t, PackageImageSentSize> ImageToSend(const TPackageBuffer &buffer)
{
    return std::span<const std::uint8_t, PackageImageSentSize>(buffer.data() + PackageImageOffset,
                                                               PackageImageSentSize);
}

std::array<std::uint8_t, PackageParamCount> ParameterBytes(const TPackageSums &sums)
{
    std::array<std::uint8_t, PackageParamCount> params{};
    for (std::size_t i = 0; i < params.size(); ++i)
        params[i] = static_cast<std::uint8_t>(sums[PackageSumFirstParam + i]);
    return params;
}

bool ImageIsAllZero(const TPackageBuffer &buffer)
{
    const auto image = ImageToSend(buffer);
    return std::all_of(image.begin(), image.end(), [](std::uint8_t byte) { return byte == 0; });
}
