#pragma once
// The flasher suites' package: the shared sample package, written into a
// test's own tree.

#include "TempTree.h"

#include "tools/sample/SamplePackage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The image the sample package sends: no two neighbouring blocks alike.
inline std::vector<std::uint8_t> SampleImage()
{
    return SamplePackageContents().Image;
}

inline std::filesystem::path WriteSamplePackage(const TTempTree &tree, const std::string &name = "sample.kvn")
{
    const auto path = tree / name;
    WritePackageFile(path.string(), SamplePackageContents());  // a failed write fails the run that loads it
    return path;
}
