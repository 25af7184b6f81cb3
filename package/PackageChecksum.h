#pragma once
// The checksum trailer: eight bit counts, the byte sum and the set-bit total
// over the stored bytes before the trailer, each a 32-bit little-endian number.

#include "package/PackageLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Adds the counts of buffer[0 .. count-1] to sums 0..9 (the load zeroes them).
// Nothing for count <= 0; count is capped at the buffer size.
void CalcCheckSummInBuffer(const TPackageBuffer &buffer, TPackageSums &sums, std::int32_t count);

// True when the load gave at least PackageMinimumSize bytes and the 40 trailer
// bytes at PackageTrailerOffset equal sums 0..9. A shorter load never
// verifies: its missing bytes are random fill, which can match by chance.
bool VerifyCheckSum(const TPackageBuffer &buffer, const TPackageSums &sums, std::size_t loaded);

// Whether the trailer matches stored bytes the load read but the chain did
// not sum (a package the check of its stored bytes refused): sums of their
// own, the buffer left as it is.
bool StoredTrailerMatches(const TPackageBuffer &buffer, std::size_t loaded);

// Signed 32-bit little-endian number at buffer[offset]; std::out_of_range when
// the four bytes do not lie inside the buffer.
std::int32_t ReadInt32LE(const TPackageBuffer &buffer, std::size_t offset);

// The trailer that matches the given bytes (the package builder's side).
std::array<std::uint8_t, PackageTrailerSize> ComputeTrailer(std::span<const std::uint8_t> covered);
