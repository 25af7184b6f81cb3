#pragma once
// A palette that fits one picture: median cut over its pixels. An 8-bit BMP
// from it keeps smooth gradients far better than a fixed colour cube. Plain
// C++, so that kvn converts banners with the same quantiser the artwork uses.

#include <cstdint>
#include <vector>

// A colour as 0x00RRGGBB, the order of a BMP colour table entry.
using TRgb = std::uint32_t;

// At most colourCount colours; fewer when the picture has fewer. Empty for an
// empty picture or a count of 0 or less.
std::vector<TRgb> MedianCutPalette(const std::vector<TRgb> &pixels, int colourCount);

// The index of the palette colour nearest to colour (squared distance).
std::uint8_t NearestColour(const std::vector<TRgb> &palette, TRgb colour);
