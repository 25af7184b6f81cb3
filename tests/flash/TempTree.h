/*
 * Creates a fresh directory under the system's temporary one on construction and deletes it with
 * its contents on destruction. The helpers take paths relative to that root, create what
 * directories are missing and return the full path, so a test builds its tree entry by entry.
 */
#pragma once
// A directory tree of its own for one test, removed afterwards: fake sysfs
// and /dev trees, log directories, files to pass as ports.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TTempTree {
public:
    TTempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvana-flash-XXXXXX").string();
        // mkdtemp replaces the six X in place, so afterwards the pattern is the directory's real
        // name.
        if (::mkdtemp(pattern.data()))
            FRoot = pattern;
        EXPECT_FALSE(FRoot.empty()) << "no temporary directory";
    }
    ~TTempTree()
    {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code error;
        std::filesystem::remove_all(FRoot, error);
    }
    TTempTree(const TTempTree &) = delete;
    TTempTree &operator=(const TTempTree &) = delete;

    const std::filesystem::path &Root() const { return FRoot; }
    std::filesystem::path operator/(const std::string &relative) const { return FRoot / relative; }

    std::filesystem::path File(const std::string &relative, const std::string &contents = {}) const
    {
        const auto path = FRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::filesystem::path Dir(const std::string &relative) const
    {
        const auto path = FRoot / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // The target is stored as given and need not exist.
    std::filesystem::path Link(const std::string &relative, const std::filesystem::path &target) const
    {
        const auto path = FRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

private:
    std::filesystem::path FRoot;
};
