#pragma once
// PNG pictures for kvn's banners, read with libpng.

#include "package/BmpInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// True when the bytes start with the PNG signature.
bool LooksLikePng(std::string_view bytes);

// The picture's colours, any PNG colour type and depth; transparent parts
// are laid over black. When it has more than maxPixels pixels only its
// Width and Height are set, and no pixel is decoded. Nothing, with error
// set, when libpng cannot read it.
std::optional<TRgbPicture> DecodePng(std::string_view bytes, std::uint64_t maxPixels, std::string &error);
