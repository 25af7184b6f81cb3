#pragma once
// Moving package bytes between files and the package buffer.

#include "package/PackageLayout.h"

#include <cstdint>
#include <string>

// Zeroes sums 0..9, fills the whole buffer with fresh random bytes 0..254 and
// reads up to PackageBufferSize bytes of the file over it. A file that is
// missing, not a regular file or unreadable is no fault: the random fill stays
// and the checksum will not match. False only when an unexpected fault broke
// off the load.
bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName);

// Creates or truncates the file and writes count bytes from buffer[offset].
// A range reaching outside the buffer writes only the part inside it and
// returns false; so does a negative count. True when all count bytes were written.
bool SaveBufferRange(const TPackageBuffer &buffer, const std::string &fileName,
                     std::int32_t offset, std::int32_t count);
