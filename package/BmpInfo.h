#pragma once
// BMP files as the banner takes them: the "BM" file header, then a
// BITMAPCOREHEADER (12 bytes) or a BITMAPINFOHEADER or one of its longer
// successors (40+ bytes); uncompressed, bit fields, RLE8 or RLE4. Also the
// one writer of BMP files, for the banner's expanded form and for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TBmpInfo {
    std::int32_t Width;
    std::int32_t Height;  // rows, also for a top-down picture
    bool TopDown;         // stored with a negative height
    std::uint16_t BitsPerPixel;
};

// Nothing when the bytes do not start with a well-formed BMP header.
std::optional<TBmpInfo> ReadBmpInfo(std::string_view bytes);

// The one check of whether a banner is a valid bitmap, for the window and the
// kvn tool alike: a header ReadBmpInfo takes, a compression that suits the
// bit depth, a colour table inside the bytes, and pixels that the bytes hold
// to the end. For an uncompressed picture every row lies inside the bytes;
// for a run-length encoded one the stream reaches an end-of-bitmap code
// before the bytes end. A cut-off file would otherwise show rows it never read.
bool BmpIsValid(std::string_view bytes);

// The bitmap to draw for a valid banner, in a form every BMP reader decodes
// alike; nothing when BmpIsValid is false. An uncompressed picture comes back
// as it is. A run-length encoded one comes back expanded to 8 bits per pixel
// and cut to its top-left maxWidth x maxHeight pixels; every pixel that the
// stream does not set (after an early end-of-bitmap, a skip or a short line)
// is colour index 0.
std::optional<std::string> BmpToShow(std::string_view bytes, std::int32_t maxWidth, std::int32_t maxHeight);

// A picture as colours, row by row from the top, 0x00RRGGBB each.
struct TRgbPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// The colours of a valid BMP of any depth (1 to 32 bits, colour table, bit
// fields or RLE), for converting it to another form; nothing when BmpIsValid
// is false or the picture has more than maxPixels pixels. An alpha channel is
// ignored; an index beyond the colour table is black.
std::optional<TRgbPicture> DecodeBmp(std::string_view bytes, std::uint64_t maxPixels);

// An 8-bit BMP of the picture with a median-cut palette of up to 256 colours.
std::string EncodePaletteBmp(const TRgbPicture &picture);

// The size EncodePaletteBmp gives a picture of width x height with a full
// 256-colour table: the most it can take.
std::uint64_t PaletteBmpSize(std::int64_t width, std::int64_t height);

// The parts of a BMP file to write, in the form a BITMAPINFOHEADER states them.
struct TBmpParts {
    std::int32_t Width = 0;
    std::int32_t Height = 0;  // negative for a picture stored top-down
    std::uint16_t BitsPerPixel = 24;
    std::uint32_t Compression = 0;       // 0 none, 1 RLE8, 2 RLE4
    std::vector<std::uint32_t> Colours;  // the colour table, 0x00RRGGBB each
    std::string_view Pixels;             // padded rows or an RLE stream, as stored
};

// The one BMP writer: the "BM" file header, a BITMAPINFOHEADER that counts
// parts.Colours as the colours used, the colour table, then the pixel bytes
// as they are. Nothing is checked, so tests can write malformed pictures too.
std::string WriteBmp(const TBmpParts &parts);
