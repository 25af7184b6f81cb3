#pragma once
// A demonstration update package, built in memory.

#include <cstdint>
#include <vector>

// Russian release notes, a firmware pattern and, when the artwork carries
// one, its sample banner.
std::vector<std::uint8_t> BuildSamplePackage();
