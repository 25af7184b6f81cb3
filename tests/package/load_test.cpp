/*
 * Checks how a package file gets into the fixed-size buffer and how a part of that buffer is saved
 * again. A load leaves random bytes other than 255 wherever the file gave none, and reports how
 * many bytes came from the file and the whole file's size and SHA-256. Verification has to respect
 * that count, because the fill can happen to complete a short file. The fill's seed is shared
 * state: a scoped object fixes it for the loads made in its lifetime, after which they are random
 * again.
 */
#include "FillSeed.h"
#include "PackageTestSupport.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sodium.h>
#include <sys/stat.h>

namespace {

TEST(Load, ReadsTheFileAndZeroesSumsButKeepsParams)
{
    TScratchDir dir;
    auto bytes = ZeroPackage();
    bytes[3] = 0x77;
    WriteFile(dir.File("p.kvn"), bytes);
    TLoadedBuffer loaded;
    // A preset of 99 tells the two parts apart afterwards: sums below PackageSumFirstParam are
    // reset to 0, while the parameters keep what the caller had there, so Load does not clear old
    // ones.
    loaded.Sums.fill(99);
    ASSERT_TRUE(loaded.Load(dir.File("p.kvn")));
    for (std::size_t k = 0; k < PackageSumFirstParam; ++k)
        EXPECT_EQ(loaded.Sums[k], 0) << k;
    for (std::size_t k = PackageSumFirstParam; k < PackageSumCount; ++k)
        EXPECT_EQ(loaded.Sums[k], 99) << k;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), loaded.Buffer->begin()));
}

struct TUnreadableCase {
    const char *Name;
    std::vector<std::uint8_t> Bytes;  // empty with Write false: nothing at the path
    bool Write;
    bool Directory;
};

// None of these is a fault of the load: it returns true and the trailer fails.
TEST(Load, MissingShortDirectoryAndFifoLoadButDoNotVerify)
{
    const auto valid = ZeroPackage();
    const std::vector<TUnreadableCase> cases{
        {"missing", {}, false, false},
        {"one byte", {0x00}, true, false},
        {"trailer only", std::vector<std::uint8_t>(PackageTrailerSize, 0), true, false},
        {"no trailer", std::vector<std::uint8_t>(valid.begin(), valid.begin() + PackageTrailerOffset), true,
         false},
        {"empty", {}, true, false},
        {"directory", {}, false, true},
    };
    for (const auto &c : cases) {
        TScratchDir dir;
        const std::string path = dir.File("p.kvn");
        if (c.Write)
            WriteFile(path, c.Bytes);
        if (c.Directory)
            std::filesystem::create_directory(path);
        TLoadedBuffer loaded;
        EXPECT_FALSE(loaded.LoadAndVerify(path)) << c.Name;
    }
    // A FIFO with no writer must neither block the load nor be read.
    TScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    TLoadedBuffer loaded;
    EXPECT_FALSE(loaded.LoadAndVerify(dir.File("fifo")));
}

TEST(Load, CountsTheBytesTheFileGave)
{
    struct TCountCase {
        const char *Name;
        std::size_t Size;
        std::size_t Loaded;
    };
    // The count stops at the buffer: 256,008 bytes in the file give 256,001. One byte short of a
    // package gives 250,151, which is what tells it from a whole one.
    const TCountCase cases[] = {
        {"empty", 0, 0},
        {"one byte", 1, 1},
        {"one byte short", PackageMinimumSize - 1, PackageMinimumSize - 1},
        {"a package", PackageMinimumSize, PackageMinimumSize},
        {"longer than the buffer", PackageBufferSize + 7, PackageBufferSize},
    };
    for (const TCountCase &c : cases) {
        TScratchDir dir;
        WriteFile(dir.File("p.kvn"), std::vector<std::uint8_t>(c.Size, 0x00));
        TLoadedBuffer loaded;
        loaded.Loaded = 12345;
        ASSERT_TRUE(loaded.Load(dir.File("p.kvn"))) << c.Name;
        EXPECT_EQ(loaded.Loaded, c.Loaded) << c.Name;
    }
    TScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    for (const std::string &path : {dir.File("missing"), dir.Path().string(), dir.File("fifo")}) {
        TLoadedBuffer loaded;
        loaded.Loaded = 12345;
        ASSERT_TRUE(loaded.Load(path));
        EXPECT_EQ(loaded.Loaded, 0u) << path;
    }
}

// The fill is seeded so that it holds the very byte the file lacks: the
// buffer then equals a whole package, and still the short load must not
// verify. Before, one load in 255 did.
TEST(Load, OneByteShortNeverVerifiesEvenWhenTheFillSuppliesTheMissingByte)
{
    const auto package = BuildPackage(SamplePackageContents());
    const std::size_t missing = PackageMinimumSize - 1;
    // The search starts at the base seed and yields one whose fill has the package's last byte,
    // index 250,151, in that place. The fill has no 255, so the sample package's last byte must be
    // something else.
    const std::uint32_t seed = fillseed::Holding(missing, package[missing], fillseed::Base());
    std::cout << "fill seed " << seed << " (search from KORVANA_TEST_SEED=" << fillseed::Base() << ")\n";
    RecordProperty("fill_seed", std::to_string(seed));

    TScratchDir dir;
    WriteFile(dir.File("short.kvn"), std::vector<std::uint8_t>(package.begin(), package.end() - 1));
    const fillseed::TScopedFillSeed seeded(seed);
    // Each load restarts from the seed, so all three get the same fill and the same coincidence.
    for (int load = 0; load < 3; ++load) {
        TLoadedBuffer loaded;
        EXPECT_FALSE(loaded.LoadAndVerify(dir.File("short.kvn"))) << "load " << load;
        EXPECT_EQ(loaded.Loaded, missing);
        // Without this the test could pass for the wrong reason: a differing byte would fail the
        // trailer by itself, and the count would go untested.
        ASSERT_TRUE(std::equal(package.begin(), package.end(), loaded.Buffer->begin()))
            << "the seeded fill should supply the missing trailer byte";
    }
    // The same bytes, loaded whole, verify.
    WriteFile(dir.File("whole.kvn"), package);
    TLoadedBuffer whole;
    EXPECT_TRUE(whole.LoadAndVerify(dir.File("whole.kvn")));
}

TEST(Load, SeededFillIsReplayedAndStillAvoids255)
{
    const std::uint32_t seed = fillseed::Base();
    std::cout << "fill seed " << seed << '\n';
    TScratchDir dir;
    TLoadedBuffer first;
    TLoadedBuffer second;
    {
        // The inner block ends the seeding before the last load of this test. The path has no
        // file, so both buffers are pure fill.
        const fillseed::TScopedFillSeed seeded(seed);
        ASSERT_TRUE(first.Load(dir.File("none.kvn")));
        ASSERT_TRUE(second.Load(dir.File("none.kvn")));
    }
    EXPECT_EQ(*first.Buffer, *second.Buffer);
    EXPECT_EQ(std::count(first.Buffer->begin(), first.Buffer->end(), 255), 0);
    // Back on the clock, the next load draws anew.
    ASSERT_TRUE(second.Load(dir.File("none.kvn")));
    EXPECT_NE(*first.Buffer, *second.Buffer);
}

TEST(Load, LongFileIsReadOnlyUpToTheBufferSize)
{
    TScratchDir dir;
    // The file has 261,001 bytes, and index 256,000 is the last that fits. The 0xEE past that
    // point must not reach the buffer. The 0x42 lies beyond the package's 250,152 bytes, so the
    // load still verifies.
    std::vector<std::uint8_t> bytes(PackageBufferSize + 5000, 0);
    std::fill(bytes.begin() + PackageBufferSize, bytes.end(), 0xEE);
    bytes[PackageBufferSize - 1] = 0x42;
    WriteFile(dir.File("p.kvn"), bytes);
    TLoadedBuffer loaded;
    EXPECT_TRUE(loaded.LoadAndVerify(dir.File("p.kvn")));
    EXPECT_EQ((*loaded.Buffer)[PackageBufferSize - 1], 0x42);
}

TEST(Load, PrefillNeverHas255AndChangesEveryLoad)
{
    TScratchDir dir;
    const std::string missing = dir.File("none.kvn");
    TLoadedBuffer first;
    TLoadedBuffer second;
    ASSERT_TRUE(first.Load(missing));
    ASSERT_TRUE(second.Load(missing));
    EXPECT_EQ(std::count(first.Buffer->begin(), first.Buffer->end(), 255), 0);
    EXPECT_EQ(std::count(second.Buffer->begin(), second.Buffer->end(), 255), 0);
    EXPECT_NE(*first.Buffer, *second.Buffer);
    // Every value 0..254 appears in 256,001 draws.
    std::array<bool, 256> seen{};
    for (const std::uint8_t byte : *first.Buffer)
        seen[byte] = true;
    // 255 distinct values, with 255 itself ruled out above, can only be 0 to 254. With about 1,004
    // expected occurrences of each, a missing one points to the generator, not to chance.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 255);

    // A short file keeps the random fill after its bytes.
    WriteFile(dir.File("short.kvn"), std::vector<std::uint8_t>(10, 0xFF));
    ASSERT_TRUE(first.Load(dir.File("short.kvn")));
    // Bytes of 255 can come from the file and not from the fill, which makes the border at index
    // 10 visible.
    EXPECT_EQ(std::count(first.Buffer->begin(), first.Buffer->begin() + 10, 255), 10);
    EXPECT_EQ(std::count(first.Buffer->begin() + 10, first.Buffer->end(), 255), 0);
}

TEST(SaveBufferRange, WritesTheRangeAndClampsOutsideIt)
{
    TScratchDir dir;
    auto buffer = std::make_unique<TPackageBuffer>();
    // 13 is odd, so the pattern repeats only after 256 bytes, and a range that starts a few bytes
    // off would not match.
    for (std::size_t i = 0; i < buffer->size(); ++i)
        (*buffer)[i] = static_cast<std::uint8_t>(i * 13);
    auto slice = [&buffer](std::size_t first, std::size_t count) {
        return std::string(reinterpret_cast<const char *>(buffer->data() + first), count);
    };
    // Offset and Count are the request, First and Written the part expected in the file. Result is
    // true just when nothing had to be cut off.
    struct TCase {
        std::int32_t Offset;
        std::int32_t Count;
        bool Result;
        std::size_t First;
        std::size_t Written;
    };
    const std::int32_t size = static_cast<std::int32_t>(PackageBufferSize);
    // From size - 4, ten bytes are asked for and four exist, so four are written and the result is
    // false. From -3, five bytes cover -3 to 1, so bytes 0 and 1 are written. The last case adds
    // up to 4,294,967,294, more than 32 signed bits hold, so the end must not be computed in that
    // type.
    const TCase cases[] = {
        {PackageNotesTextOffset, 100, true, PackageNotesTextOffset, 100},
        {0, 0, true, 0, 0},
        {size - 4, 4, true, PackageBufferSize - 4, 4},
        {size - 4, 10, false, PackageBufferSize - 4, 4},
        {-3, 5, false, 0, 2},
        {100, -5, false, 0, 0},
        {size, 1, false, 0, 0},
        {2147483647, 2147483647, false, 0, 0},
    };
    for (const TCase &c : cases) {
        const std::string path = dir.File("range.bin");
        WriteFile(path, std::string(7, 'x'));  // an existing file is truncated
        EXPECT_EQ(SaveBufferRange(*buffer, path, c.Offset, c.Count), c.Result) << c.Offset << "+" << c.Count;
        EXPECT_EQ(ReadFile(path), slice(c.First, c.Written)) << c.Offset << "+" << c.Count;
    }
    EXPECT_FALSE(SaveBufferRange(*buffer, dir.File("no/such/dir/file"), 0, 4));
    EXPECT_FALSE(SaveBufferRange(*buffer, dir.Path().string(), 0, 4));
}

std::string Sha256Hex(const std::string &bytes)
{
    // sodium_init returns 1 when it already ran, so repeated calls are fine; a negative value
    // alone means failure.
    EXPECT_GE(sodium_init(), 0);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// Size and SHA-256 are those of the whole file, as sha256sum prints it,
// while the buffer takes its first bytes from the same read.
TEST(Load, TheReadNamesTheWholeFile)
{
    const auto packageBytes = BuildPackage(SamplePackageContents());
    const std::string package(packageBytes.begin(), packageBytes.end());
    // The padding brings the file to exactly 256,001 bytes: 250,152 + 5,849. That still counts as
    // not longer. With 70,000 extra bytes the size is 320,152 and the buffer gets the first
    // 256,001, while the hash covers them all.
    const struct {
        const char *Name;
        std::string Bytes;
        bool Longer;
    } cases[] = {
        {"a package", package, false},
        {"one byte", "x", false},
        {"empty", "", false},
        {"as long as the buffer", package + std::string(PackageBufferSize - package.size(), 'y'), false},
        {"longer than the buffer", package + std::string(70000, 'z'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir dir;
        WriteFile(dir.File("p.kvn"), c.Bytes);
        TLoadedBuffer loaded;
        TPackageFileRead read;
        ASSERT_TRUE(LoadFileToBuffer(*loaded.Buffer, loaded.Sums, dir.File("p.kvn"), read));
        EXPECT_EQ(read.Problem, "");
        EXPECT_EQ(read.Identity.Path, dir.File("p.kvn"));
        EXPECT_EQ(read.Identity.Size, c.Bytes.size());
        EXPECT_EQ(read.Identity.Sha256, Sha256Hex(c.Bytes));
        EXPECT_EQ(read.FileIsLonger, c.Longer);
        EXPECT_EQ(read.Loaded, std::min(c.Bytes.size(), PackageBufferSize));
        EXPECT_EQ(std::memcmp(c.Bytes.data(), loaded.Buffer->data(), read.Loaded), 0);
    }

    // What cannot be read whole has no hash, and says why.
    TScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    {
        // The block closes the stream, which flushes it, before the file is resized below.
        std::ofstream huge(dir.File("huge.kvn"), std::ios::binary);
        huge << package;
    }
    std::filesystem::resize_file(dir.File("huge.kvn"), PackageHashLimit + 1);  // sparse: quick to write
    // The load itself still returns true in these cases; the caller learns of them from the absent
    // hash. The oversized file does report its size, one byte over the hash limit.
    const struct {
        std::string Path;
        const char *Said;
        std::uint64_t Size;
    } unread[] = {
        {dir.File("missing"), "No such file or directory", 0},
        {dir.Path().string(), "is a directory", 0},
        {dir.File("fifo"), "is not a regular file", 0},
        {dir.File("huge.kvn"), "", PackageHashLimit + 1},
    };
    for (const auto &c : unread) {
        SCOPED_TRACE(c.Path);
        TLoadedBuffer loaded;
        TPackageFileRead read;
        ASSERT_TRUE(LoadFileToBuffer(*loaded.Buffer, loaded.Sums, c.Path, read));
        EXPECT_EQ(read.Identity.Sha256, "");
        EXPECT_EQ(read.Identity.Size, c.Size);
        EXPECT_NE(read.Problem.find(c.Said), std::string::npos) << read.Problem;
        if (*c.Said) {
            EXPECT_NE(read.Problem.find(c.Path), std::string::npos) << read.Problem;
        }
    }
}

// The path is read once: a file put in its place after the load read it
// changes neither the bytes that are checked nor the file the records name.
TEST(Load, AFileSwappedInAfterTheReadIsNotTheOneNamed)
{
    TScratchDir dir;
    const auto first = BuildPackage(SamplePackageContents());
    auto otherContents = SamplePackageContents();
    otherContents.Params = {9, 9, 9, 9};
    const auto other = BuildPackage(otherContents);
    WriteFile(dir.File("update.kvn"), first);
    WriteFile(dir.File("other.kvn"), std::string(other.begin(), other.end()) + "longer");

    auto package = std::make_unique<TLoadedPackage>();
    std::string stored;
    const std::string error =
        LoadPackage(dir.File("update.kvn"), *package, [&](std::string_view bytes, bool) {
            // The callback runs while LoadPackage is still at work, so the rename swaps the file
            // between the read and the return. The bytes are copied because the view does not own
            // them.
            stored.assign(bytes);
            std::filesystem::rename(dir.File("other.kvn"), dir.File("update.kvn"));
            return true;
        });
    ASSERT_EQ(error, "");
    ASSERT_TRUE(package->Valid);
    // The other package has 9, 9, 9, 9 here, so parameters taken from a second read of the path
    // would show.
    EXPECT_EQ(ParameterBytes(package->Sums), (std::array<std::uint8_t, 4>{0x01, 0x02, 0xA0, 0xFF}));
    EXPECT_EQ(stored, std::string(first.begin(), first.end()));
    EXPECT_EQ(package->Identity.Size, first.size());
    EXPECT_EQ(package->Identity.Sha256, Sha256Hex(stored));
    // Proves that the swap took place; otherwise the checks above would say nothing.
    EXPECT_NE(package->Identity.Sha256, Sha256Hex(ReadFile(dir.File("update.kvn"))));
}

}  // namespace
