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
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
        EXPECT_FALSE(m_root.empty()) << "no temporary directory";
    }
    ~TTempTree()
    {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    TTempTree(const TTempTree &) = delete;
    TTempTree &operator=(const TTempTree &) = delete;

    const std::filesystem::path &Root() const { return m_root; }
    std::filesystem::path operator/(const std::string &relative) const { return m_root / relative; }

    std::filesystem::path File(const std::string &relative, const std::string &contents = {}) const
    {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::filesystem::path Dir(const std::string &relative) const
    {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    std::filesystem::path Link(const std::string &relative, const std::filesystem::path &target) const
    {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
        return path;
    }

private:
    std::filesystem::path m_root;
};
