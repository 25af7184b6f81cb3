/*
 * Loads a file over a buffer of random bytes, so whatever the file does not supply stays random,
 * and writes ranges of the buffer back out. The fill's seed comes from the clock unless the two
 * atomics below hold a set one. The loaded count is what tells file bytes from fill, so callers
 * need it to judge the buffer.
 */
#include "package/PackageFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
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
    // Mixes both halves of the tick count and the counter into one seed.
    std::seed_seq sequence{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                           loadCounter.fetch_add(1)};
    std::array<std::uint32_t, 1> seed{};
    sequence.generate(seed.begin(), seed.end());
    return seed[0];
}

// Reads what the file gives over the start of the buffer and returns how
// many bytes that was. Only regular files are read: O_NONBLOCK keeps a FIFO
// or device from blocking the open.
std::size_t ReadFileOverBuffer(TPackageBuffer &buffer, const std::string &fileName, bool *fileIsLonger)
{
    // Cleared before the open, so a failed open also leaves a defined answer.
    if (fileIsLonger)
        *fileIsLonger = false;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    std::size_t filled = 0;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A read may give fewer bytes than asked for, so reading goes on behind the filled part
        // until the buffer is full, the file ends or a read fails.
        while (filled < buffer.size()) {
            const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        char next = 0;
        ssize_t more = 0;
        // A file of exactly 256,001 bytes fills the buffer, and the extra read then gives 0: not
        // longer.
        if (fileIsLonger && filled == buffer.size()) {
            do
                more = ::read(fd, &next, 1);
            while (more < 0 && errno == EINTR);
            *fileIsLonger = more != 0;  // a failed read cannot tell: taken as more
        }
    }
    ::close(fd);
    return filled;
}

}  // namespace

void FillWithRandomBytes(TPackageBuffer &buffer, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    // Drawn as int because the standard does not allow the distribution a byte type.
    std::uniform_int_distribution<int> byteValue(0, 254);
    for (auto &byte : buffer)
        byte = static_cast<std::uint8_t>(byteValue(generator));
}

void SetLoadFillSeedForTesting(std::optional<std::uint32_t> seed)
{
    // The seed is stored before the flag, so a load that sees the flag newly set finds its seed in
    // place.
    FillSeed = seed.value_or(0);
    FillSeedSet = seed.has_value();
}

bool LoadFileToBuffer(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                      std::size_t &loaded, bool *fileIsLonger)
{
    // Set before anything that can throw, so a broken-off load does not leave an old count.
    loaded = 0;
    try {
        // The parameter sums from 10 on keep their old values here; DecodeBuffer sets them.
        std::fill(sums.begin(), sums.begin() + PackageSumFirstParam, 0);
        FillWithRandomBytes(buffer, FillSeedSet ? FillSeed.load() : ClockSeed());
        loaded = ReadFileOverBuffer(buffer, fileName, fileIsLonger);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool SaveBufferRange(const TPackageBuffer &buffer, const std::string &fileName, std::int32_t offset,
                     std::int32_t count)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::int64_t size = static_cast<std::int64_t>(buffer.size());
    const std::int64_t first = std::clamp<std::int64_t>(offset, 0, size);
    // The 64-bit sum cannot overflow. Offset -10 with count 30 gives the range 0 to 20: 20 bytes
    // are written and the result is false.
    const std::int64_t last =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(offset) + std::max(count, 0), 0, size);
    const std::int64_t inside = std::max<std::int64_t>(last - first, 0);
    out.write(reinterpret_cast<const char *>(buffer.data() + first), inside);
    // Closing flushes the stream, so a write failure that appears only then is still seen by the
    // test below.
    out.close();
    return !out.fail() && inside == count;
}
