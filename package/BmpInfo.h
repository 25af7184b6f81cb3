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

// True when the bytes are a BMP (as ReadBmpInfo reads it) whose pixel rows
// all lie inside them, from the pixel offset of the file header on. A cut-off
// file would decode to a picture with rows that were never read. Run-length
// encoded pictures have no fixed size and count as complete.
bool BmpPixelsComplete(std::string_view bytes);
