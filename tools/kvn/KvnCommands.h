#pragma once
// The kvn sub-commands. Each returns the process exit code.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int KvnExitValid = 0;
inline constexpr int KvnExitInvalid = 1;  // the trailer does not match
inline constexpr int KvnExitError = 2;    // usage, input or output error

struct TPackOptions {
    std::string ImageFile;
    std::array<std::uint8_t, 4> Params{};
    std::string NotesFile;   // UTF-8 text
    std::string BannerFile;  // a BMP of any depth or a PNG
    bool Force = false;      // pack a banner that is no picture kvn reads
    std::string KeyFile;     // 16,384 bytes, or empty
    std::optional<std::uint32_t> Seed;
    std::string OutputFile;
};

int RunInfo(const std::string &packageFile);
int RunExtract(const std::string &packageFile, const std::string &directory);
int RunPack(const TPackOptions &options);
