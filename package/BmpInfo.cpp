#include "package/BmpInfo.h"

#include "package/MedianCut.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t CompressionAt = FileHeaderSize + 16;
constexpr std::size_t ColoursUsedAt = FileHeaderSize + 32;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionRle8 = 1;
constexpr std::uint32_t CompressionRle4 = 2;
constexpr std::uint32_t CompressionBitFields = 3;
// The red, green and blue masks follow the first 40 bytes of the header:
// after a 40-byte header, inside the longer ones. A header of 41 to 51 bytes
// holds only their start, so they may reach past it.
constexpr std::size_t BitFieldMasksAt = FileHeaderSize + InfoHeaderSize;
constexpr std::size_t BitFieldMasksSize = 12;
constexpr std::uint32_t MaxColours = 256;

// The caller must have checked that offset + width lies inside the bytes, and width is at most 4.
// The lowest byte comes first: 36 04 00 00 gives 0x436, or 1078. Without the cast to unsigned char
// a byte of 0x80 or more could extend its sign over the higher bits.
std::uint32_t ReadLE(std::string_view bytes, std::size_t offset, unsigned width)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// Later shifts such as 1u << BitsPerPixel and the division of a byte into whole pixels rely on no
// other depth getting through.
bool IsBitDepth(std::uint32_t bits)
{
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

std::string Num(std::uint64_t value)
{
    return std::to_string(value);
}

// What ReadBmpInfo takes, or why not.
std::optional<TBmpInfo> ReadInfo(std::string_view bytes, std::string &fault)
{
    if (bytes.size() < FileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        fault = "no BMP file header";
        return std::nullopt;
    }
    const std::uint32_t headerSize = ReadLE(bytes, FileHeaderSize, 4);
    const std::size_t at = FileHeaderSize + 4;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize) {
        fault = "a header of " + Num(headerSize) + " bytes, which no BMP has";
        return std::nullopt;
    }
    const std::size_t fieldsEnd =
        FileHeaderSize + (headerSize == CoreHeaderSize ? CoreHeaderSize : InfoHeaderSize);
    if (bytes.size() < fieldsEnd) {
        fault = "its header ends past the file's " + Num(bytes.size()) + " bytes";
        return std::nullopt;
    }
    if (headerSize == CoreHeaderSize) {
        width = ReadLE(bytes, at, 2);
        height = ReadLE(bytes, at + 2, 2);
        planes = ReadLE(bytes, at + 4, 2);
        bits = ReadLE(bytes, at + 6, 2);
    } else {
        width = static_cast<std::int32_t>(ReadLE(bytes, at, 4));
        height = static_cast<std::int32_t>(ReadLE(bytes, at + 4, 4));
        planes = ReadLE(bytes, at + 8, 2);
        bits = ReadLE(bytes, at + 10, 2);
    }
    if (planes != 1)
        fault = Num(planes) + " colour planes, not 1";
    else if (!IsBitDepth(bits))
        fault = Num(bits) + " bits per pixel, which no BMP has";
    else if (width <= 0)
        fault = "a width of " + std::to_string(width);
    else if (height == 0 || height == std::numeric_limits<std::int32_t>::min())
        fault = "a height of " + std::to_string(height);
    if (!fault.empty())
        return std::nullopt;
    return TBmpInfo{static_cast<std::int32_t>(width),
                    static_cast<std::int32_t>(height < 0 ? -height : height), height < 0,
                    static_cast<std::uint16_t>(bits)};
}

// Where the parts of a BMP lie, for a file whose header ReadBmpInfo took.
struct TBmpLayout {
    TBmpInfo Info;
    std::uint32_t Compression = CompressionNone;
    std::size_t TableAt = 0;     // colour table
    std::uint32_t Colours = 0;   // entries of the colour table
    std::size_t EntrySize = 4;   // 3 in a core header's table
    std::uint64_t PixelsAt = 0;  // where a reader finds the pixels
};

std::string CompressionName(std::uint32_t compression)
{
    switch (compression) {
    case CompressionRle8: return "RLE8";
    case CompressionRle4: return "RLE4";
    case CompressionBitFields: return "bit fields";
    default: return "compression " + Num(compression);
    }
}

// Empty when the compression suits the bit depth.
std::string CompressionFault(std::uint32_t compression, std::uint16_t bits)
{
    bool suits = false;
    switch (compression) {
    case CompressionNone: suits = true; break;
    case CompressionRle8: suits = bits == 8; break;
    case CompressionRle4: suits = bits == 4; break;
    case CompressionBitFields: suits = bits == 16 || bits == 32; break;
    default:  // JPEG, PNG and the rest: no banner format
        return CompressionName(compression) + ", which no banner has";
    }
    return suits ? std::string() : CompressionName(compression) + " at " + Num(bits) + " bits per pixel";
}

std::optional<TBmpLayout> ReadLayout(std::string_view bytes, std::string &fault)
{
    const auto info = ReadInfo(bytes, fault);
    if (!info)
        return std::nullopt;
    TBmpLayout layout{*info};
    const std::uint32_t headerSize = ReadLE(bytes, FileHeaderSize, 4);
    const bool core = headerSize == CoreHeaderSize;
    std::uint32_t coloursUsed = 0;
    if (!core) {
        layout.Compression = ReadLE(bytes, CompressionAt, 4);
        coloursUsed = ReadLE(bytes, ColoursUsedAt, 4);
    }
    fault = CompressionFault(layout.Compression, info->BitsPerPixel);
    if (!fault.empty())
        return std::nullopt;
    // Compressed pictures are stored bottom-up only.
    if (info->TopDown && (layout.Compression == CompressionRle8 || layout.Compression == CompressionRle4)) {
        fault = CompressionName(layout.Compression) + " stored top-down";
        return std::nullopt;
    }

    const std::uint64_t headerEnd = std::uint64_t{FileHeaderSize} + headerSize;
    if (headerEnd > bytes.size()) {
        fault = "its header of " + Num(headerSize) + " bytes ends past the file's " + Num(bytes.size())
                + " bytes";
        return std::nullopt;
    }
    layout.TableAt = static_cast<std::size_t>(headerEnd);
    layout.EntrySize = core ? 3 : 4;
    std::uint64_t tableEnd = headerEnd;
    if (info->BitsPerPixel <= 8) {
        layout.Colours = coloursUsed != 0 ? coloursUsed : 1u << info->BitsPerPixel;
        if (layout.Colours > MaxColours) {
            fault = "a colour table of " + Num(layout.Colours) + " colours (256 at most)";
            return std::nullopt;
        }
        tableEnd += std::uint64_t{layout.Colours} * layout.EntrySize;
        if (tableEnd > bytes.size()) {
            fault = "its colour table ends past the file's " + Num(bytes.size()) + " bytes";
            return std::nullopt;
        }
    } else if (layout.Compression == CompressionBitFields) {
        tableEnd = std::max<std::uint64_t>(tableEnd, BitFieldMasksAt + BitFieldMasksSize);
        if (tableEnd > bytes.size()) {
            fault = "its bit-field masks end past the file's " + Num(bytes.size()) + " bytes";
            return std::nullopt;
        }
    }
    // A reader takes the pixels from the pixel offset, or right after the
    // table when the offset points back into it.
    layout.PixelsAt = std::max<std::uint64_t>(ReadLE(bytes, PixelOffsetAt, 4), tableEnd);
    return layout;
}

std::uint8_t Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint8_t>(bytes[at]);
}

// Walks an RLE8 or RLE4 stream and calls put(x, y, index) for every pixel it
// sets inside the kept part of the picture: y counting rows from the bottom,
// x below keepWidth, y from keepFromRow to the top row. The rest is skipped
// without a step per pixel, so the walk costs the stream's length and the
// kept part's pixels, whatever size the picture declares. True when an
// end-of-bitmap code lies wholly inside the stream.
template <typename Put>
bool WalkRle(std::string_view stream, bool rle4, const TBmpInfo &info, std::int64_t keepWidth,
             std::int64_t keepFromRow, Put put)
{
    std::size_t at = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    const std::int64_t width = std::min<std::int64_t>(keepWidth, info.Width);
    // count pixels from x on; index(i) is the i-th of them.
    auto pixels = [&](unsigned count, auto index) {
        if (y >= keepFromRow && y < info.Height) {
            const std::int64_t kept = std::min<std::int64_t>(width - x, count);
            for (std::int64_t i = 0; i < kept; ++i)
                put(x + i, y, index(static_cast<unsigned>(i)));
        }
        x += count;
    };
    // In RLE4 a byte holds two pixels, the high nibble first.
    auto nibbleOrByte = [rle4](std::uint8_t byte, unsigned i) -> std::uint8_t {
        if (!rle4)
            return byte;
        return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    while (stream.size() - at >= 2) {
        const std::uint8_t count = Byte(stream, at);
        const std::uint8_t code = Byte(stream, at + 1);
        at += 2;
        if (count > 0) {  // a run of count pixels
            pixels(count, [&](unsigned i) { return nibbleOrByte(code, i); });
            continue;
        }
        switch (code) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // move right and up
            if (stream.size() - at < 2)
                return false;
            x += Byte(stream, at);
            y += Byte(stream, at + 1);
            at += 2;
            break;
        default: {  // code pixels stored as they are, padded to a 16-bit word
            const std::size_t dataBytes = rle4 ? (code + 1u) / 2u : code;
            const std::size_t padded = (dataBytes + 1u) / 2u * 2u;
            if (stream.size() - at < padded)
                return false;
            const std::size_t dataAt = at;
            pixels(code,
                   [&](unsigned i) { return nibbleOrByte(Byte(stream, dataAt + (rle4 ? i / 2 : i)), i); });
            at += padded;
            break;
        }
        }
    }
    return false;  // the data ended before an end-of-bitmap code
}

bool IsRle(const TBmpLayout &layout)
{
    return layout.Compression == CompressionRle8 || layout.Compression == CompressionRle4;
}

std::uint64_t RowBytes(const TBmpInfo &info)
{
    // Rows are padded to whole 32-bit words.
    return (static_cast<std::uint64_t>(info.Width) * info.BitsPerPixel + 31) / 32 * 4;
}

bool PixelsComplete(std::string_view bytes, const TBmpLayout &layout, std::string &fault)
{
    if (layout.PixelsAt > bytes.size()) {
        fault = "its pixels start at offset " + Num(layout.PixelsAt) + ", past the file's "
                + Num(bytes.size()) + " bytes";
        return false;
    }
    const std::string_view pixels = bytes.substr(static_cast<std::size_t>(layout.PixelsAt));
    if (IsRle(layout)) {
        if (WalkRle(pixels, layout.Compression == CompressionRle4, layout.Info, 0, 0,
                    [](std::int64_t, std::int64_t, std::uint8_t) {}))
            return true;
        fault = "its " + CompressionName(layout.Compression) + " stream ends before an end-of-bitmap code";
        return false;
    }
    const std::uint64_t needed = RowBytes(layout.Info) * static_cast<std::uint64_t>(layout.Info.Height);
    if (needed <= pixels.size())
        return true;
    fault = "its rows take " + Num(needed) + " bytes from offset " + Num(layout.PixelsAt)
            + ", and the file holds " + Num(pixels.size()) + " there";
    return false;
}

std::optional<TBmpLayout> ReadWholeLayout(std::string_view bytes, std::string &fault)
{
    auto layout = ReadLayout(bytes, fault);
    if (!layout || !PixelsComplete(bytes, *layout, fault))
        return std::nullopt;
    return layout;
}

void PutLE(std::string &out, std::uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The picture's colour table, 0x00RRGGBB each; an index beyond the
// entries it has is black.
std::vector<std::uint32_t> ColourTable(std::string_view bytes, const TBmpLayout &layout)
{
    std::vector<std::uint32_t> table(MaxColours, 0);
    for (std::uint32_t i = 0; i < layout.Colours; ++i)
        table[i] = ReadLE(bytes, layout.TableAt + i * layout.EntrySize, 3);
    return table;
}

// One colour channel under a bit-field mask, scaled to 0..255.
std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask)
{
    // An empty mask would make top 0 and the division below fail.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    // Mask 0x03E0 shifts by 5 and leaves top = 31, so pixel 0x0200 gives 16 * 255 / 31 = 131. The
    // 64-bit types keep the multiplication by 255 from overflowing under a wide mask.
    const std::uint64_t top = (std::uint64_t{mask} >> shift);
    const std::uint64_t value = (std::uint64_t{pixel & mask} >> shift);
    // A mask with holes is read as its span.
    return static_cast<std::uint32_t>(value * 255 / top);
}

// The top-left width x height of an RLE picture, kept in its colours.
TRgbPicture DecodeRlePart(std::string_view bytes, const TBmpLayout &layout, std::int32_t width,
                          std::int32_t height)
{
    const std::vector<std::uint32_t> table = ColourTable(bytes, layout);
    // Every pixel the stream does not set is colour index 0.
    TRgbPicture picture{width, height, {}};
    picture.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), table[0]);
    // The stream's rows count from the bottom: the kept ones are its last.
    const std::int64_t firstKept = layout.Info.Height - height;
    WalkRle(bytes.substr(static_cast<std::size_t>(layout.PixelsAt)), layout.Compression == CompressionRle4,
            layout.Info, width, firstKept, [&](std::int64_t x, std::int64_t y, std::uint8_t index) {
                const std::int64_t top = layout.Info.Height - 1 - y;
                picture.Pixels[static_cast<std::size_t>(top * width + x)] = table[index];
            });
    return picture;
}

// The top-left width x height of an uncompressed picture whose rows the bytes hold.
TRgbPicture DecodeRowsPart(std::string_view bytes, const TBmpLayout &layout, std::int32_t width,
                           std::int32_t height)
{
    const TBmpInfo &info = layout.Info;
    std::vector<std::uint32_t> table;
    if (info.BitsPerPixel <= 8)
        table = ColourTable(bytes, layout);
    // 16 bits without bit fields are 5-5-5; 32 bits are B, G, R and a byte
    // that is ignored.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (info.BitsPerPixel == 32)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (layout.Compression == CompressionBitFields)
        for (unsigned i = 0; i < 3; ++i)
            masks[i] = ReadLE(bytes, BitFieldMasksAt + 4 * i, 4);

    TRgbPicture picture{width, height, {}};
    picture.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto rowBytes = static_cast<std::size_t>(RowBytes(info));
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t row = info.TopDown ? y : info.Height - 1 - y;  // as stored
        const std::size_t rowAt =
            static_cast<std::size_t>(layout.PixelsAt) + static_cast<std::size_t>(row) * rowBytes;
        std::uint32_t *out =
            picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            std::uint32_t colour = 0;
            if (info.BitsPerPixel <= 8) {
                const std::size_t bit = x * info.BitsPerPixel;
                const unsigned shift = 8 - info.BitsPerPixel - static_cast<unsigned>(bit % 8);
                const unsigned index =
                    (Byte(bytes, rowAt + bit / 8) >> shift) & ((1u << info.BitsPerPixel) - 1);
                colour = table[index];
            } else if (info.BitsPerPixel == 24) {
                colour = ReadLE(bytes, rowAt + 3 * x, 3);
            } else {
                const unsigned bytesPerPixel = info.BitsPerPixel / 8u;
                const std::uint32_t pixel = ReadLE(bytes, rowAt + bytesPerPixel * x, bytesPerPixel);
                colour = MaskedChannel(pixel, masks[0]) << 16 | MaskedChannel(pixel, masks[1]) << 8
                         | MaskedChannel(pixel, masks[2]);
            }
            out[x] = colour;
        }
    }
    return picture;
}

TRgbPicture DecodePart(std::string_view bytes, const TBmpLayout &layout, std::int32_t width,
                       std::int32_t height)
{
    return IsRle(layout) ? DecodeRlePart(bytes, layout, width, height)
                         : DecodeRowsPart(bytes, layout, width, height);
}

// The plain form: a 40-byte header and 24-bit rows, bottom-up.
std::string WriteRgbBmp(const TRgbPicture &picture)
{
    const auto width = static_cast<std::size_t>(picture.Width);
    const std::size_t rowBytes = (width * 3 + 3) / 4 * 4;
    const auto height = static_cast<std::size_t>(picture.Height);
    std::string pixels(rowBytes * height, '\0');
    for (std::size_t y = 0; y < height; ++y) {
        char *row = pixels.data() + (height - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t colour = picture.Pixels[y * width + x];
            row[3 * x] = static_cast<char>(colour & 0xFF);
            row[3 * x + 1] = static_cast<char>(colour >> 8 & 0xFF);
            row[3 * x + 2] = static_cast<char>(colour >> 16 & 0xFF);
        }
    }
    return WriteBmp({picture.Width, picture.Height, 24, CompressionNone, {}, pixels});
}

}  // namespace

std::optional<TBmpInfo> ReadBmpInfo(std::string_view bytes)
{
    std::string fault;
    return ReadInfo(bytes, fault);
}

std::string BmpFault(std::string_view bytes)
{
    std::string fault;
    ReadWholeLayout(bytes, fault);
    return fault;
}

bool BmpIsValid(std::string_view bytes)
{
    return BmpFault(bytes).empty();
}

std::optional<std::string> BmpToShow(std::string_view bytes, std::int32_t maxWidth, std::int32_t maxHeight,
                                     std::string *fault)
{
    std::string why;
    const auto layout = ReadWholeLayout(bytes, why);
    if (fault)
        *fault = why;
    if (!layout)
        return std::nullopt;
    const std::int32_t width = std::min(layout->Info.Width, std::max(maxWidth, 1));
    const std::int32_t height = std::min(layout->Info.Height, std::max(maxHeight, 1));
    return WriteRgbBmp(DecodePart(bytes, *layout, width, height));
}

// The fields must go out in exactly this order, since each position follows from what was appended
// before. With 256 colours the pixels start at 14 + 40 + 1024 = 1078.
std::string WriteBmp(const TBmpParts &parts)
{
    const auto tableSize = static_cast<std::uint32_t>(parts.Colours.size() * 4);
    const auto pixelOffset = static_cast<std::uint32_t>(FileHeaderSize + InfoHeaderSize + tableSize);
    const auto pixelBytes = static_cast<std::uint32_t>(parts.Pixels.size());
    std::string out;
    out.reserve(pixelOffset + pixelBytes);
    out += "BM";
    PutLE(out, pixelOffset + pixelBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, pixelOffset, 4);
    PutLE(out, InfoHeaderSize, 4);
    PutLE(out, static_cast<std::uint32_t>(parts.Width), 4);
    // The cast keeps a negative height as its two's complement bits, which ReadBmpInfo turns back
    // into a negative number.
    PutLE(out, static_cast<std::uint32_t>(parts.Height), 4);
    PutLE(out, 1, 2);
    PutLE(out, parts.BitsPerPixel, 2);
    PutLE(out, parts.Compression, 4);
    PutLE(out, pixelBytes, 4);
    PutLE(out, 0, 4);  // no resolution
    PutLE(out, 0, 4);
    PutLE(out, static_cast<std::uint32_t>(parts.Colours.size()), 4);
    PutLE(out, 0, 4);
    for (const std::uint32_t colour : parts.Colours)
        PutLE(out, colour, 4);
    out.append(parts.Pixels);
    return out;
}

std::optional<TRgbPicture> DecodeBmp(std::string_view bytes, std::uint64_t maxPixels)
{
    std::string fault;
    const auto layout = ReadWholeLayout(bytes, fault);
    if (!layout)
        return std::nullopt;
    if (static_cast<std::uint64_t>(layout->Info.Width) * static_cast<std::uint64_t>(layout->Info.Height)
        > maxPixels)
        return std::nullopt;
    return DecodePart(bytes, *layout, layout->Info.Width, layout->Info.Height);
}

std::uint64_t PaletteBmpSize(std::int64_t width, std::int64_t height)
{
    // For 10 x 2 pixels a row takes 12 bytes, so the size is 1078 + 24 = 1102. Negative dimensions
    // count as 0.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)) + 3) / 4 * 4;
    return FileHeaderSize + InfoHeaderSize + 4 * MaxColours
           + rowBytes * static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0));
}

TPaletteFit LargestPaletteFit(std::int64_t width, std::int64_t height, std::uint64_t maxBytes)
{
    TPaletteFit fit;
    if (width <= 0 || height <= 0)
        return fit;
    auto rows = [&](std::int64_t w) { return height * w / width; };
    // The narrowest width with a row at all; nothing narrower is a picture.
    std::int64_t low = (width + height - 1) / height;
    std::int64_t high = width;
    auto fits = [&](std::int64_t w) {
        ++fit.SizesWeighed;
        return PaletteBmpSize(w, rows(w)) <= maxBytes;
    };
    if (!fits(low))
        return fit;
    // low fits; find the widest that does.
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    fit.Width = low;
    fit.Height = rows(low);
    return fit;
}

// Pixels must hold Width * Height entries; this is not checked here.
std::string EncodePaletteBmp(const TRgbPicture &picture)
{
    const std::vector<std::uint32_t> palette = MedianCutPalette(picture.Pixels, static_cast<int>(MaxColours));
    const std::size_t width = static_cast<std::size_t>(std::max(picture.Width, 0));
    const std::size_t rowBytes = (width + 3) / 4 * 4;
    std::string pixels(rowBytes * static_cast<std::size_t>(std::max(picture.Height, 0)), '\0');
    // Many pixels share a colour: each is looked up once.
    std::unordered_map<std::uint32_t, std::uint8_t> seen;
    auto indexOf = [&](std::uint32_t colour) {
        // try_emplace inserts a placeholder 0 only for a new colour, and the nearest palette index
        // then replaces it; a known colour returns its stored index without another search.
        const auto [at, added] = seen.try_emplace(colour, 0);
        if (added)
            at->second = NearestColour(palette, colour);
        return at->second;
    };
    // Stored bottom-up, as BMP readers expect first.
    for (std::size_t y = 0; y < static_cast<std::size_t>(std::max(picture.Height, 0)); ++y) {
        // The top row y = 0 goes into the last stored row. The padding bytes at the end of each
        // row keep the zeros they were created with.
        const std::size_t row = static_cast<std::size_t>(picture.Height) - 1 - y;
        for (std::size_t x = 0; x < width; ++x)
            pixels[row * rowBytes + x] = static_cast<char>(indexOf(picture.Pixels[y * width + x]));
    }
    return WriteBmp({picture.Width, picture.Height, 8, CompressionNone, palette, pixels});
}
