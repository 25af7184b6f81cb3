#pragma once
// The header of a BMP file: "BM" file header, then a BITMAPCOREHEADER (12
// bytes) or a BITMAPINFOHEADER or one of its longer successors (40+ bytes).

#include <cstdint>
#include <optional>
#include <string_view>

struct BmpInfo {
    std::int32_t Width;
    std::int32_t Height;  // rows, also for a top-down picture
    bool TopDown;         // stored with a negative height
    std::uint16_t BitsPerPixel;
};

// Nothing when the bytes do not start with a well-formed BMP header.
std::optional<BmpInfo> ReadBmpInfo(std::string_view bytes);
