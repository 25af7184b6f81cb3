#pragma once
// Shared helpers of the package tests: a scratch directory, whole-file I/O and
// the loaded buffer. The sample package comes from tools/sample.

#include "package/Package.h"
#include "tools/sample/SamplePackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed afterwards.
class TScratchDir {
public:
    TScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvn-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchDir(const TScratchDir &) = delete;
    TScratchDir &operator=(const TScratchDir &) = delete;

    std::string File(const std::string &name) const { return (FPath / name).string(); }
    const std::filesystem::path &Path() const { return FPath; }

private:
    std::filesystem::path FPath;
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

// The package buffer is 256 KB: tests keep it on the heap.
struct TLoadedBuffer {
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
