#pragma once
// The contents of a descrambled package, taken from the buffer in memory.

#include "package/PackageLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The L1 bytes of release notes from 0x8104 (Windows-1251, raw). A negative L1
// counts as 0; a length past the end of the buffer is cut to the bytes the
// buffer holds. A length beyond the notes region takes the following bytes
// as they stand.
std::string ExtractNotes(const TPackageBuffer &buffer);

// The L2 bytes of the banner picture from 0xC104, under the same rules.
std::string ExtractBanner(const TPackageBuffer &buffer);

// The part of the firmware image that an update sends.
std::span<const std::uint8_t, PackageImageSentSize> ImageToSend(const TPackageBuffer &buffer);

// Whether every byte an update would send is 0x00: an all-zero file passes
// the checksum only because every sum of zero bytes is zero.
bool ImageIsAllZero(const TPackageBuffer &buffer);

// The four parameter bytes kept by DecodeBuffer, in order.
std::array<std::uint8_t, PackageParamCount> ParameterBytes(const TPackageSums &sums);
