#pragma once
// BMP files as the banner takes them: the "BM" file header, then a
// BITMAPCOREHEADER (12 bytes) or a BITMAPINFOHEADER or one of its longer
// successors (40+ bytes); uncompressed, bit fields, RLE8 or RLE4. Also the
// one writer of BMP files, for the form the window shows and for tests.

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

// Why the bytes are not a banner bitmap, for the operator ("its colour
// table ends past the file's 60 bytes"); empty when they are one. The one
// rule for the window, kvn pack and kvn info alike: a header ReadBmpInfo
// takes, a compression that suits the bit depth, a colour table or bit-field
// masks inside the bytes, and pixels that the bytes hold to the end. For an
// uncompressed picture every row lies inside the bytes; for a run-length
// encoded one the stream reaches an end-of-bitmap code before the bytes end.
// A cut-off file would otherwise show rows it never read.
std::string BmpFault(std::string_view bytes);

// BmpFault(bytes) is empty.
bool BmpIsValid(std::string_view bytes);

// The bitmap to draw for a valid banner, in one plain form every BMP reader
// decodes exactly: a 40-byte header, 24 bits per pixel, no compression and
// no bit fields, rows bottom-up. It holds the picture's top-left maxWidth x
// maxHeight pixels in the colours DecodeBmp gives them, so that what the
// window shows is what kvn converts. Nothing when BmpIsValid is false, with
// *fault (when given) set to BmpFault's reason.
std::optional<std::string> BmpToShow(std::string_view bytes, std::int32_t maxWidth, std::int32_t maxHeight,
                                     std::string *fault = nullptr);

// A picture as colours, row by row from the top, 0x00RRGGBB each.
struct TRgbPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// The colours of a valid BMP of any depth (1 to 32 bits, colour table, bit
// fields or RLE), for converting it to another form; nothing when BmpIsValid
// is false or the picture has more than maxPixels pixels. An alpha channel is
// ignored; an index beyond the colour table is black; a bit-field channel of
// n bits is scaled to the full 0..255 (all ones is 255), and a mask with
// gaps is read as its span. Every pixel an RLE stream does not set (after an
// early end-of-bitmap, a skip or a short line) is colour index 0.
std::optional<TRgbPicture> DecodeBmp(std::string_view bytes, std::uint64_t maxPixels);

// An 8-bit BMP of the picture with a median-cut palette of up to 256 colours.
std::string EncodePaletteBmp(const TRgbPicture &picture);

// The size EncodePaletteBmp gives a picture of width x height with a full
// 256-colour table: the most it can take.
std::uint64_t PaletteBmpSize(std::int64_t width, std::int64_t height);

// The widest picture in the proportions of width x height (w wide, height *
// w / width rows, rounded down) that PaletteBmpSize puts at maxBytes or
// fewer; Width 0 when not even one row fits. A wider picture of the same
// proportions never takes fewer bytes, so the search halves the widths left
// to weigh: a width of 2^31 - 1 takes 32 sizes, not two thousand million.
// width and height from 1 to 2^31.
struct TPaletteFit {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    int SizesWeighed = 0;
};
TPaletteFit LargestPaletteFit(std::int64_t width, std::int64_t height, std::uint64_t maxBytes);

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
