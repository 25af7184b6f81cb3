#pragma once
// Seeds for the load's random fill, so that a test that depends on what the
// fill holds is no matter of luck and can be replayed.

#include "package/PackageFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace fillseed {

// Where seed searches start: KORVANA_TEST_SEED when set, else 1. Tests
// print it; setting it replays or varies a run.
inline std::uint32_t Base()
{
    const char *text = std::getenv("KORVANA_TEST_SEED");
    return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 1u;
}

// The first seed from `from` on whose fill holds value at index. One seed in
// 255 does, so the search ends after a few hundred fills.
inline std::uint32_t Holding(std::size_t index, std::uint8_t value, std::uint32_t from)
{
    auto buffer = std::make_unique<TPackageBuffer>();
    for (std::uint32_t seed = from;; ++seed) {
        FillWithRandomBytes(*buffer, seed);
        if ((*buffer)[index] == value)
            return seed;
    }
}

// Loads fill from seed while it lives, and from the clock again afterwards.
class TScopedFillSeed {
public:
    explicit TScopedFillSeed(std::uint32_t seed) { SetLoadFillSeedForTesting(seed); }
    ~TScopedFillSeed() { SetLoadFillSeedForTesting(std::nullopt); }
    TScopedFillSeed(const TScopedFillSeed &) = delete;
    TScopedFillSeed &operator=(const TScopedFillSeed &) = delete;
};

}  // namespace fillseed
