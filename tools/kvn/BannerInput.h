#pragma once
// The banner a package carries, made from the picture kvn is given: a BMP
// that fits the banner region as it is, or any BMP or PNG converted to an
// 8-bit palette BMP.

#include <string>

struct TBannerInput {
    std::string Bytes;   // what goes into the banner region
    std::string Report;  // what kvn did to the picture; empty when packed as given
};

// Reads the picture file and makes the banner of it. force packs a file that
// is neither a valid BMP nor a PNG as it is, when it fits. False, with error
// set, when the file cannot be read or the picture does not fit even as an
// 8-bit palette BMP; the error then names the largest size that fits.
bool MakeBanner(const std::string &fileName, bool force, TBannerInput &banner, std::string &error);
