#pragma once
// Descrambling: every scrambled region is combined by XOR with the key at
// 0x4000, the key index restarting at 0 for each region. The operation is its
// own inverse, so the same code scrambles a package that is being built.

#include "package/PackageLayout.h"

#include <cstdint>
#include <span>

// XORs the scrambled regions of bytes (at least PackageTrailerOffset long,
// else std::invalid_argument) with the key the bytes themselves carry.
void ScrambleRegions(std::span<std::uint8_t> bytes);

// Descrambles the buffer in place and sets sums 10..13 to the parameter bytes.
void DecodeBuffer(TPackageBuffer &buffer, TPackageSums &sums);
