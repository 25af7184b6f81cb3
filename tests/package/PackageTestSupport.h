#pragma once
// Shared helpers of the package tests: a scratch directory, whole-file I/O and
// a small well-formed package.

#include "package/Package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvn-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        Path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string File(const std::string &name) const { return (Path_ / name).string(); }
    const std::filesystem::path &Path() const { return Path_; }

private:
    std::filesystem::path Path_;
};

template <typename Bytes>
inline void WriteFile(const std::string &fileName, const Bytes &bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << fileName;
}

inline std::string ReadFile(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bottom-up BMP of 8 bits (grey palette) or 24 bits per pixel whose pixel
// bytes count up. A full 400 x 150 banner fits its region only at 8 bits.
inline std::string MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits = 24)
{
    const std::uint32_t paletteBytes = bits == 8 ? 1024 : 0;
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bits / 8 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    const std::uint32_t pixelOffset = 54 + paletteBytes;
    std::string bmp;
    auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp += "BM";
    put(pixelOffset + pixelBytes, 4);
    put(0, 4);
    put(pixelOffset, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(bits, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(paletteBytes / 4, 4);
    put(0, 4);
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i)
        put(i * 0x010101u, 4);
    for (std::uint32_t i = 0; i < pixelBytes; ++i)
        bmp += static_cast<char>(i & 0xFF);
    return bmp;
}

inline PackageContents SampleContents()
{
    PackageContents contents;
    contents.Image.resize(PackageImageSentSize);
    for (std::size_t i = 0; i < contents.Image.size(); ++i)
        contents.Image[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    contents.Params = {0x12, 0xAB, 0x00, 0xFF};
    // "Версия 1.08" and a second line, in Windows-1251.
    contents.Notes = "\xC2\xE5\xF0\xF1\xE8\xFF 1.08\r\nline two\r\n";
    contents.Banner = MakeBmp(40, 15);
    contents.Key = MakeKey(2024);
    return contents;
}

// The package buffer is 256 KB: tests keep it on the heap.
struct LoadedBuffer {
    std::unique_ptr<TPackageBuffer> Buffer = std::make_unique<TPackageBuffer>();
    TPackageSums Sums{};
    std::size_t Loaded = 0;

    bool Load(const std::string &fileName) { return LoadFileToBuffer(*Buffer, Sums, fileName, Loaded); }

    // The File action's steps up to verification.
    bool LoadAndVerify(const std::string &fileName)
    {
        EXPECT_TRUE(Load(fileName));
        CalcCheckSummInBuffer(*Buffer, Sums, PackageChecksumCount);
        return VerifyCheckSum(*Buffer, Sums, Loaded);
    }
};

inline std::vector<std::uint8_t> ZeroPackage()
{
    return std::vector<std::uint8_t>(PackageMinimumSize, 0);
}
