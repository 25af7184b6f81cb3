#include "tools/kvn/PngPicture.h"

#include <png.h>

#include <vector>

bool LooksLikePng(std::string_view bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

std::optional<TRgbPicture> DecodePng(std::string_view bytes, std::uint64_t maxPixels, std::string &error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("not a PNG libpng can read: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    TRgbPicture picture{static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {}};
    if (std::uint64_t{image.width} * image.height > maxPixels) {
        png_image_free(&image);
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        error = std::string("libpng cannot read the PNG: ") + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    picture.Pixels.reserve(rgb.size() / 3);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.Pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    png_image_free(&image);
    return picture;
}
