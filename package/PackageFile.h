#pragma once
// Moving package bytes between files and the package buffer.

#include "package/PackageIdentity.h"
#include "package/PackageLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the one read of a package file found.
struct TPackageFileRead {
    std::size_t Loaded = 0;     // bytes over the start of the buffer, at most PackageBufferSize
    bool FileIsLonger = false;  // the file holds more bytes than the buffer
    TPackageIdentity Identity;  // path, size and SHA-256 of the whole file, from this read
    std::string Problem;        // why the file could not be read, naming it; empty when it was
};

// Reads the file once from its start: its first PackageBufferSize bytes over
// the start of the buffer, and every byte (up to PackageHashLimit) into the
// SHA-256, so that what is checked, descrambled and sent and what the
// records name are the same bytes. Only a regular file is read; a FIFO or a
// device is refused without being read, so nothing waits. Bytes the file
// does not give keep what the buffer held.
TPackageFileRead ReadPackageFile(TPackageBuffer &buffer, const std::string &fileName);

// Zeroes sums 0..9, fills the whole buffer with fresh random bytes 0..254 and
// reads the file over it (ReadPackageFile); read.Loaded is the number of
// bytes the file gave (0 when it could not be opened, the count up to the
// failure when a read failed part-way). A file that is missing, not a
// regular file or unreadable is no fault: the random fill stays, and
// VerifyCheckSum refuses any load shorter than a package. False only when an
// unexpected fault broke off the load.
bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      TPackageFileRead &read);
// The same for a caller that keeps only the count (the load's tests and fuzz
// target; the window keeps the file's identity too).
bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      std::size_t &loaded);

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
