#pragma once
// The sample update package: the one recipe that the tests, the benchmark,
// the screenshot tool and the demonstration all build on, so that they load
// and send the same kind of package. Plain C++; the bytes come from
// BuildPackage.

#include "package/PackageBuilder.h"

#include <cstdint>
#include <string>

// The sample's contents: the whole image an update sends, whose blocks all
// differ from their neighbours; parameter bytes 01 02 A0 FF; Russian release
// notes of several lines in Windows-1251, with an empty line and no line end
// after the last; a 40 x 30 banner from SampleBmp; the key of seed 2024.
// A caller changes the part it is about and keeps the rest.
TPackageContents SamplePackageContents();

// The sample that the Debian package installs for trying the tool on
// korvana-sim: the sample's contents, with release notes that say plainly,
// in English and in Russian, that it is a sample for the simulator and not
// firmware.
TPackageContents SimulatorSampleContents();

// A bottom-up BMP of 8 bits (grey colour table) or 24 bits per pixel whose
// pixel bytes count up, row padding included. A full 400 x 150 banner fits
// its region only at 8 bits.
std::string SampleBmp(std::int32_t width, std::int32_t height, std::uint16_t bits = 24);

// Builds the package and writes it to path; false when it cannot be written.
// std::invalid_argument from BuildPackage when a part does not fit.
bool WritePackageFile(const std::string &path, const TPackageContents &contents);
