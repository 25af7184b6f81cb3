#pragma once
// Pictures for the banner tests: a picture of known colours, and that picture
// written as a BMP of any depth or as a PNG.

#include "package/BmpInfo.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictures {

// Blocks of at most count colours. Up to 8 they are the corners of the
// colour cube, which every depth holds exactly (a 16-bit channel of all ones
// reads as 255); beyond 8 they are multiples of 8 in every channel.
inline TRgbPicture Blocks(std::int32_t width, std::int32_t height, unsigned count)
{
    TRgbPicture picture{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned i =
                static_cast<unsigned>(x * 7 / std::max(width, 1) + y * 5 / std::max(height, 1) * 7) % count;
            picture.Pixels.push_back(
                count <= 8
                    ? (i & 4 ? 0xFF0000u : 0) | (i & 2 ? 0xFF00u : 0) | (i & 1 ? 0xFFu : 0)
                    : ((i * 40u) & 0xF8u) << 16 | ((255u - i * 24u) & 0xF8u) << 8 | ((i * 88u) & 0xF8u));
        }
    return picture;
}

// A smooth gradient of many colours, as a photograph has.
inline TRgbPicture Gradient(std::int32_t width, std::int32_t height)
{
    TRgbPicture picture{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            picture.Pixels.push_back(static_cast<std::uint32_t>(x * 255 / width) << 16
                                     | static_cast<std::uint32_t>(y * 255 / height) << 8
                                     | static_cast<std::uint32_t>((x + y) * 127 / (width + height)));
    return picture;
}

struct TBmpForm {
    std::uint16_t Bits;
    bool BitFields = false;  // 16 bits as 5-6-5, 32 bits as X-B-G-R, with masks
    bool TopDown = false;
};

// The picture as an uncompressed BMP of the form. A palette form takes the
// picture's own colours, which must be few enough.
inline std::string Bmp(const TRgbPicture &picture, TBmpForm form)
{
    std::vector<std::uint32_t> table;
    if (form.Bits <= 8) {
        for (const std::uint32_t colour : picture.Pixels)
            if (std::find(table.begin(), table.end(), colour) == table.end())
                table.push_back(colour);
        if (table.size() > (1u << form.Bits))
            throw std::invalid_argument("too many colours for the depth");
    }
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};                // 5-6-5
    const std::uint32_t masks32[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red lowest
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.Width) * form.Bits + 31) / 32 * 4;
    std::string pixels(rowBytes * static_cast<std::size_t>(picture.Height), '\0');
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        const std::size_t row = static_cast<std::size_t>(form.TopDown ? y : picture.Height - 1 - y);
        for (std::int32_t x = 0; x < picture.Width; ++x) {
            const std::uint32_t c = picture.Pixels[static_cast<std::size_t>(y * picture.Width + x)];
            const std::uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            char *at = pixels.data() + row * rowBytes;
            const auto ux = static_cast<std::size_t>(x);
            std::uint32_t value = 0;
            unsigned bytes = 0;
            if (form.Bits <= 8) {
                const auto index =
                    static_cast<unsigned>(std::find(table.begin(), table.end(), c) - table.begin());
                const std::size_t bit = ux * form.Bits;
                at[bit / 8] = static_cast<char>(static_cast<unsigned char>(at[bit / 8])
                                                | index << (8 - form.Bits - bit % 8));
                continue;
            }
            if (form.Bits == 16) {
                value = form.BitFields ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                       : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
                bytes = 2;
            } else if (form.Bits == 24) {
                value = c;
                bytes = 3;
            } else {
                value = form.BitFields ? b << 16 | g << 8 | r : 0xFF000000u | c;
                bytes = 4;
            }
            for (unsigned i = 0; i < bytes; ++i)
                at[ux * bytes + i] = static_cast<char>(value >> (8 * i) & 0xFF);
        }
    }
    const std::int32_t height = form.TopDown ? -picture.Height : picture.Height;
    if (!form.BitFields)
        return WriteBmp({picture.Width, height, form.Bits, 0, table, pixels});
    // The three masks stand where a colour table would, after the 40-byte header.
    const std::uint32_t *used = form.Bits == 16 ? masks : masks32;
    return WriteBmp({picture.Width, height, form.Bits, 3, {used[0], used[1], used[2]}, pixels});
}

inline void PutLE32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::uint32_t LE32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// A BMP that WriteBmp wrote (a 40-byte header), with a header of headerSize
// bytes instead, 40 or more: the longer header's further fields are zero.
// Bit-field masks stay where every header has them, at file offset 54: after
// a 40-byte header, inside a longer one; a header of 41 to 51 bytes holds
// their first bytes. A colour table follows the header.
inline std::string WithHeaderSize(std::string bmp, std::uint32_t headerSize)
{
    const bool bitFields = LE32(bmp, 30) == 3;
    const std::uint32_t heldAlready = bitFields ? 52 : 40;  // the header and the masks
    if (headerSize > heldAlready) {
        const std::uint32_t added = headerSize - heldAlready;
        bmp.insert(14 + heldAlready, added, '\0');
        PutLE32(bmp, 2, LE32(bmp, 2) + added);
        PutLE32(bmp, 10, LE32(bmp, 10) + added);
    }
    PutLE32(bmp, 14, headerSize);
    return bmp;
}

// The picture as an 8-bit RGB PNG, through libpng.
inline std::string Png(const TRgbPicture &picture)
{
    std::vector<png_byte> rgb;
    for (const std::uint32_t c : picture.Pixels) {
        rgb.push_back(static_cast<png_byte>(c >> 16));
        rgb.push_back(static_cast<png_byte>(c >> 8));
        rgb.push_back(static_cast<png_byte>(c));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("libpng cannot size the PNG");
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
        throw std::runtime_error("libpng cannot write the PNG");
    bytes.resize(size);
    return bytes;
}

}  // namespace pictures
