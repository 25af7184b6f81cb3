#pragma once
// Layout of an update package (".kvn"). Offsets are file offsets and, since
// the whole file is loaded from index 0, indexes of the package buffer too.
// Multi-byte numbers are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>

// Only this many bytes of a file are read; the buffer always has this size.
inline constexpr std::size_t PackageBufferSize = 256001;  // 0x3E801
// Ten 32-bit sums over the bytes before it, in their stored form.
inline constexpr std::size_t PackageTrailerOffset = 0x3D100;
inline constexpr std::size_t PackageTrailerSize = 40;
// The checksum covers offsets 0 .. PackageTrailerOffset - 1.
inline constexpr std::int32_t PackageChecksumCount = 0x3D100;
// A well-formed package ends with its trailer; anything after it is ignored.
inline constexpr std::size_t PackageMinimumSize = 0x3D128;

// Plain blocks.
inline constexpr std::size_t PackageLeadingOffset = 0x0000;
inline constexpr std::size_t PackageLeadingSize = 0x4000;
inline constexpr std::size_t PackageKeyOffset = 0x4000;
inline constexpr std::size_t PackageKeySize = 0x4000;

// Scrambled regions, one after the other from 0x8000 to 0x3D0FF.
inline constexpr std::size_t PackageParamsOffset = 0x8000;
inline constexpr std::size_t PackageParamsSize = 0x100;
inline constexpr std::size_t PackageParamCount = 4;

inline constexpr std::size_t PackageNotesOffset = 0x8100;      // int32 length L1
inline constexpr std::size_t PackageNotesTextOffset = 0x8104;  // L1 bytes, Windows-1251
inline constexpr std::size_t PackageNotesRegionSize = 0x4000;
inline constexpr std::size_t PackageNotesMaxLength = PackageNotesRegionSize - 4;  // 16,380

inline constexpr std::size_t PackageBannerOffset = 0xC100;      // int32 length L2
inline constexpr std::size_t PackageBannerDataOffset = 0xC104;  // L2 bytes, a BMP file
inline constexpr std::size_t PackageBannerRegionSize = 0x10000;
inline constexpr std::size_t PackageBannerMaxLength = PackageBannerRegionSize - 4;  // 65,532
// The window shows a banner's top-left 400 x 150 pixels.
inline constexpr std::int32_t PackageBannerShownWidth = 400;
inline constexpr std::int32_t PackageBannerShownHeight = 150;

inline constexpr std::size_t PackageImageOffset = 0x1C100;
inline constexpr std::size_t PackageImageRegionSize = 0x20000;
// The update sends only the first 7680 blocks of 16 bytes of the image.
inline constexpr std::size_t PackageImageSentSize = 0x1E000;

inline constexpr std::size_t PackageAuxOffset = 0x3C100;
inline constexpr std::size_t PackageAuxSize = 0x1000;

struct TScrambledRegion {
    std::size_t Start;
    std::size_t Length;
};

// In the order they are descrambled; the key index restarts for each region.
inline constexpr std::array<TScrambledRegion, 5> PackageScrambledRegions{{
    {PackageParamsOffset, PackageParamsSize},
    {PackageNotesOffset, PackageNotesRegionSize},
    {PackageBannerOffset, PackageBannerRegionSize},
    {PackageImageOffset, PackageImageRegionSize},
    {PackageAuxOffset, PackageAuxSize},
}};

// Sums 0..7: bytes with bit k set; 8: byte sum; 9: set-bit total;
// 10..13: the four parameter bytes after descrambling.
inline constexpr std::size_t PackageSumCount = 14;
inline constexpr std::size_t PackageSumByteTotal = 8;
inline constexpr std::size_t PackageSumBitTotal = 9;
inline constexpr std::size_t PackageSumFirstParam = 10;

using TPackageBuffer = std::array<std::uint8_t, PackageBufferSize>;
using TPackageSums = std::array<std::int32_t, PackageSumCount>;
using TPackageKey = std::array<std::uint8_t, PackageKeySize>;

static_assert(PackageAuxOffset + PackageAuxSize == PackageTrailerOffset);
static_assert(PackageTrailerOffset + PackageTrailerSize == PackageMinimumSize);
static_assert(PackageParamsOffset == PackageKeyOffset + PackageKeySize);
