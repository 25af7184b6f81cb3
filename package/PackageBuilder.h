#pragma once
// Building update packages: used by the kvn tool and by test fixtures.

#include "package/PackageLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The same seed gives the same key on every platform: std::mt19937 draws the same numbers everywhere.
TPackageKey MakeKey(std::uint32_t seed);

struct TPackageContents {
    std::vector<std::uint8_t> Image;  // at most 131,072 bytes; the rest of the region is 0xFF
    std::array<std::uint8_t, PackageParamCount> Params{};
    std::string Notes;                  // Windows-1251 bytes, at most 16,380
    std::string Banner;                 // a BMP file, at most 65,532 bytes
    TPackageKey Key = MakeKey(1);       // stored plain; scrambles everything after it
    std::vector<std::uint8_t> Leading;  // at most 16,384 bytes, rest zero
    std::vector<std::uint8_t> Aux;      // at most 4,096 bytes, rest zero
};

inline constexpr std::uint8_t PackageImageFill = 0xFF;

// A scrambled package of exactly PackageMinimumSize bytes with a matching
// trailer. std::invalid_argument, naming the part, when a part does not fit
// its region.
std::vector<std::uint8_t> BuildPackage(const TPackageContents &contents);

// Rewrites the trailer to match the bytes before it, e.g. after a test has
// changed a package on purpose. std::invalid_argument when the package is
// shorter than PackageMinimumSize.
void WriteTrailer(std::vector<std::uint8_t> &package);
