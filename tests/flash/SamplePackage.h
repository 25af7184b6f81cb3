#pragma once
// The flasher suites' package: a known image, parameters and notes, built
// with the package core and written into a test's own tree.

#include "TempTree.h"

#include "package/PackageBuilder.h"
#include "package/PackageLayout.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The image every sample package carries: no two neighbouring blocks alike.
inline std::vector<std::uint8_t> SampleImage()
{
    std::vector<std::uint8_t> image(PackageImageRegionSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return image;
}

// "Версия 2" and a second line, in Windows-1251.
inline const std::string SampleNotes = "\xC2\xE5\xF0\xF1\xE8\xFF 2\r\nsecond line";

inline std::filesystem::path WriteSamplePackage(const TTempTree &tree, const std::string &name = "sample.kvn")
{
    PackageContents contents;
    contents.Image = SampleImage();
    contents.Params = {0x12, 0x34, 0x56, 0x78};
    contents.Notes = SampleNotes;
    const std::vector<std::uint8_t> bytes = BuildPackage(contents);
    const auto path = tree / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

