#pragma once
// Run-length encoded BMP files for the banner tests, and a reader of the
// plain form BmpToShow writes.

#include "package/BmpInfo.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rle {

// The colour of palette index i: index 0 stands out from every other.
inline std::uint32_t Colour(unsigned i)
{
    return i == 0 ? 0x112233u : 0x800000u | ((i * 0x010305u) & 0x7FFFFFu);
}

// An RLE8 (bits 8) or RLE4 (bits 4) picture of width x height around the
// stream, with a full palette of Colour(i). A negative height is stored as given.
inline std::string Bmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::string_view stream,
                       std::uint32_t compression = 0)
{
    if (compression == 0)
        compression = bits == 4 ? 2 : 1;
    std::vector<std::uint32_t> colours;
    for (unsigned i = 0; i < (1u << bits); ++i)
        colours.push_back(Colour(i));
    return WriteBmp({width, height, bits, compression, colours, stream});
}

inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A whole RLE8 stream for a width x height picture: every row holds runs of
// 7 pixels and an absolute run of 3, with indexes that change from row to
// row, then an end of line; the last row ends with the end of bitmap.
inline std::string Rle8Picture(int width, int height)
{
    std::string stream;
    for (int row = 0; row < height; ++row) {
        int x = 0;
        while (x < width) {
            const int count = std::min(7, width - x);
            stream += static_cast<char>(count);
            stream += static_cast<char>(1 + (row * 5 + x) % 200);
            x += count;
            if (width - x >= 3) {
                stream += Bytes({0, 3, 201, 202, 203, 0});  // padded to a word
                x += 3;
            }
        }
        stream += Bytes({0, row + 1 == height ? 1 : 0});
    }
    return stream;
}

inline std::uint32_t ReadLE32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// True when bmp is in the form BmpToShow writes: a 40-byte header, 24 bits
// per pixel, no compression, rows bottom-up after the header.
inline bool IsPlainForm(std::string_view bmp)
{
    return bmp.size() >= 54 && bmp.substr(0, 2) == "BM" && ReadLE32(bmp, 14) == 40
           && static_cast<std::int32_t>(ReadLE32(bmp, 22)) > 0 && (ReadLE32(bmp, 26) >> 16) == 24
           && ReadLE32(bmp, 30) == 0 && ReadLE32(bmp, 10) == 54;
}

// The colour (0x00RRGGBB) at column x of row y (0 the top row) of a picture
// in the plain form.
inline std::uint32_t ColourAt(std::string_view bmp, std::int32_t x, std::int32_t y)
{
    const auto width = static_cast<std::size_t>(ReadLE32(bmp, 18));
    const auto height = static_cast<std::size_t>(ReadLE32(bmp, 22));
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const std::size_t at =
        54 + (height - 1 - static_cast<std::size_t>(y)) * rowBytes + 3 * static_cast<std::size_t>(x);
    return ReadLE32(std::string(bmp.substr(at, 3)) + '\0', 0);
}

}  // namespace rle
