#pragma once
// Moving package bytes between files and the package buffer.

#include "package/PackageLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Zeroes sums 0..9, fills the whole buffer with fresh random bytes 0..254 and
// reads up to PackageBufferSize bytes of the file over it; loaded becomes the
// number of bytes the file gave (0 when it could not be opened, the count up
// to the failure when a read failed part-way). A file that is missing, not a
// regular file or unreadable is no fault: the random fill stays, and
// VerifyCheckSum refuses any load shorter than a package. False only when an
// unexpected fault broke off the load. When fileIsLonger is given, a full
// buffer is followed by a read of one byte more, which tells whether the file
// holds more than the buffer; nothing past that byte is read.
bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      std::size_t &loaded, bool *fileIsLonger = nullptr);

// The fill of a load: values 0..254 drawn from std::mt19937 seeded with seed.
void FillWithRandomBytes(TPackageBuffer &buffer, std::uint32_t seed);

// Every following load fills from this seed instead of the clock, so that a
// test can replay a fill; nothing returns to the clock.
void SetLoadFillSeedForTesting(std::optional<std::uint32_t> seed);

// Creates or truncates the file and writes count bytes from buffer[offset].
// A range reaching outside the buffer writes only the part inside it and
// returns false; so does a negative count. True when all count bytes were written.
bool SaveBufferRange(const TPackageBuffer &buffer, const std::string &fileName, std::int32_t offset,
                     std::int32_t count);
