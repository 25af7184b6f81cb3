/*
 * Assembles a package in memory: the parts are checked for size, laid out plain, scrambled and
 * then summed into the trailer. The key has to be in place before the scrambling, which reads it
 * from the package itself. The trailer comes last because it covers the scrambled bytes, not the
 * plain ones.
 */
#include "package/PackageBuilder.h"

#include "package/PackageChecksum.h"
#include "package/PackageDecode.h"

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>

namespace {

void RequireFits(const char *part, std::size_t size, std::size_t limit)
{
    if (size > limit)
        throw std::invalid_argument(std::string(part) + " has " + std::to_string(size) + " bytes; at most "
                                    + std::to_string(limit) + " fit");
}

// Does no bounds check: the caller must have made sure that the bytes fit at offset. The cast lets
// strings and byte containers share the one template.
template <typename Bytes>
void Place(std::vector<std::uint8_t> &package, std::size_t offset, const Bytes &bytes)
{
    std::transform(bytes.begin(), bytes.end(), package.begin() + static_cast<std::ptrdiff_t>(offset),
                   [](auto byte) { return static_cast<std::uint8_t>(byte); });
}

void PlaceInt32LE(std::vector<std::uint8_t> &package, std::size_t offset, std::size_t value)
{
    const auto number = static_cast<std::uint32_t>(value);
    for (unsigned i = 0; i < 4; ++i)
        package[offset + i] = static_cast<std::uint8_t>(number >> (8 * i));
}

}  // namespace

TPackageKey MakeKey(std::uint32_t seed)
{
    // Each key byte takes one draw and keeps its top 8 bits: 0x12345678 gives 0x12.
    std::mt19937 generator(seed);
    TPackageKey key{};
    for (auto &byte : key)
        byte = static_cast<std::uint8_t>(generator() >> 24);
    return key;
}

std::vector<std::uint8_t> BuildPackage(const TPackageContents &contents)
{
    RequireFits("firmware image", contents.Image.size(), PackageImageRegionSize);
    RequireFits("release notes", contents.Notes.size(), PackageNotesMaxLength);
    RequireFits("banner picture", contents.Banner.size(), PackageBannerMaxLength);
    RequireFits("leading block", contents.Leading.size(), PackageLeadingSize);
    RequireFits("auxiliary block", contents.Aux.size(), PackageAuxSize);

    // The zeros stay wherever a part is shorter than its region.
    std::vector<std::uint8_t> package(PackageMinimumSize, 0);
    Place(package, PackageLeadingOffset, contents.Leading);
    Place(package, PackageKeyOffset, contents.Key);
    Place(package, PackageParamsOffset, contents.Params);
    PlaceInt32LE(package, PackageNotesOffset, contents.Notes.size());
    Place(package, PackageNotesTextOffset, contents.Notes);
    PlaceInt32LE(package, PackageBannerOffset, contents.Banner.size());
    Place(package, PackageBannerDataOffset, contents.Banner);
    // The fill must come before the image, which overwrites its start: an image of 1,000 bytes
    // leaves 130,072 fill bytes behind it.
    std::fill_n(package.begin() + static_cast<std::ptrdiff_t>(PackageImageOffset), PackageImageRegionSize,
                PackageImageFill);
    Place(package, PackageImageOffset, contents.Image);
    Place(package, PackageAuxOffset, contents.Aux);

    ScrambleRegions(package);
    WriteTrailer(package);
    return package;
}

void WriteTrailer(std::vector<std::uint8_t> &package)
{
    if (package.size() < PackageMinimumSize)
        throw std::invalid_argument("package shorter than its trailer's end");
    // Only the bytes before the trailer are summed, so an old trailer has no influence on the new
    // one.
    const auto trailer = ComputeTrailer(std::span<const std::uint8_t>(package.data(), PackageTrailerOffset));
    Place(package, PackageTrailerOffset, trailer);
}
