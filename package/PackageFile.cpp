/*
 * Reads a package file into the buffer in one pass, hashing it on the way, and writes ranges of
 * the buffer to files. A load zeroes the checksum sums, fills the buffer with random bytes and
 * then lays the file over them; in that order, whatever follows a short file is fill and not the
 * previous package. A file that cannot be opened or read is told through Problem, while the load
 * itself still returns true.
 */
#include "package/PackageFile.h"

#include "package/Sha256.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> FillSeedSet{false};
std::atomic<std::uint32_t> FillSeed{0};

// Seeded from the clock at every load; the counter keeps two loads within
// one clock tick apart.
std::uint32_t ClockSeed()
{
    static std::atomic<std::uint32_t> loadCounter{0};
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq sequence{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                           loadCounter.fetch_add(1)};
    std::array<std::uint32_t, 1> seed{};
    sequence.generate(seed.begin(), seed.end());
    return seed[0];
}

}  // namespace

void FillWithRandomBytes(TPackageBuffer &buffer, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byteValue(0, 254);
    for (auto &byte : buffer)
        byte = static_cast<std::uint8_t>(byteValue(generator));
}

void SetLoadFillSeedForTesting(std::optional<std::uint32_t> seed)
{
    // When a seed is set, it is stored before the flag, so a load that sees the flag finds the
    // seed in place. An empty optional clears the flag, and loads use ClockSeed again.
    FillSeed = seed.value_or(0);
    FillSeedSet = seed.has_value();
}

TPackageFileRead ReadPackageFile(TPackageBuffer &buffer, const std::string &fileName)
{
    TPackageFileRead read;
    read.Identity.Path = fileName;
    const std::string name = "'" + fileName + "'";
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type test
    // below can refuse it. That test uses the descriptor, so it judges the very file that was
    // opened.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        read.Problem = "cannot open " + name + ": " + std::strerror(errno);
        return read;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        read.Problem = "cannot read " + name + ": " + std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        read.Problem = name + " is a directory";
    else if (!S_ISREG(info.st_mode))
        read.Problem = name + " is not a regular file";
    if (!read.Problem.empty()) {
        ::close(fd);
        return read;
    }

    TSha256 hash;
    std::array<std::uint8_t, 64 * 1024> rest{};
    std::uint64_t total = 0;
    bool whole = false;
    // A file of exactly PackageHashLimit bytes gets one more read, which returns 0 and marks it
    // whole. One byte more takes total past the limit and ends the loop with whole still false.
    while (total <= PackageHashLimit) {
        // The buffer first, then the rest of the file in pieces for the hash alone.
        std::uint8_t *into = total < buffer.size() ? buffer.data() + total : rest.data();
        // A read stops at the end of the buffer and never straddles it, so bytes landing in rest
        // prove that the file is longer.
        const std::size_t room =
            total < buffer.size() ? buffer.size() - static_cast<std::size_t>(total) : rest.size();
        const ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.Problem = "cannot read " + name + ": " + std::strerror(errno);
            break;
        }
        if (got == 0) {
            whole = true;
            break;
        }
        hash.Update(into, static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
        if (into == rest.data())
            read.FileIsLonger = true;
    }
    ::close(fd);
    read.Loaded = static_cast<std::size_t>(std::min<std::uint64_t>(total, buffer.size()));
    // A failed read after a full buffer cannot tell: taken as more.
    read.FileIsLonger = read.FileIsLonger || (!read.Problem.empty() && total >= buffer.size());
    if (whole) {
        read.Identity.Size = total;
        read.Identity.Sha256 = hash.HexDigest();
    } else {
        // Cut off by the bound or by a read error: no hash covers the file.
        read.Identity.Size = std::max<std::uint64_t>(total, static_cast<std::uint64_t>(info.st_size));
    }
    return read;
}

bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      TPackageFileRead &read)
{
    read = {};
    read.Identity.Path = fileName;
    try {
        // The parameter sums from PackageSumFirstParam on keep their old values until DecodeBuffer
        // sets them.
        std::fill(sums.begin(), sums.begin() + PackageSumFirstParam, 0);
        FillWithRandomBytes(buffer, FillSeedSet ? FillSeed.load() : ClockSeed());
        // If this throws, read still holds the path set above and a Loaded of 0.
        read = ReadPackageFile(buffer, fileName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      std::size_t &loaded)
{
    TPackageFileRead read;
    const bool ok = LoadFileToBuffer(buffer, sums, fileName, read);
    loaded = read.Loaded;
    return ok;
}

bool SaveBufferRange(const TPackageBuffer &buffer, const std::string &fileName, std::int32_t offset,
                     std::int32_t count)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::int64_t size = static_cast<std::int64_t>(buffer.size());
    const std::int64_t first = std::clamp<std::int64_t>(offset, 0, size);
    // Adding in 64 bits keeps a large offset plus count from overflowing. With a buffer of 100
    // bytes, offset 98 and count 5 give the range 98 to 100: two bytes are written and the result
    // is false.
    const std::int64_t last =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(offset) + std::max(count, 0), 0, size);
    const std::int64_t inside = std::max<std::int64_t>(last - first, 0);
    out.write(reinterpret_cast<const char *>(buffer.data() + first), inside);
    // Closing flushes the stream, so a write error that shows only then still reaches the fail
    // test.
    out.close();
    return !out.fail() && inside == count;
}
