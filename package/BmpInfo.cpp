/*
 * Parses, checks, decodes and writes BMP files held in memory. ReadBmpInfo takes the header,
 * ReadLayout builds on it to find the colour table and the pixels, and PixelsComplete then proves
 * that the pixel data reaches its end; showing and decoding start only after all three have
 * passed. Run-length encoded pictures go through WalkRle twice, once with an empty callback as a
 * check and once to fill pixels, and become a plain 8-bit BMP before their colours are decoded.
 * Both ways of producing a new file end in WriteBmp. No state is kept between calls.
 */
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
// This offset and the next count from the start of the file, 30 and 46, so both fields lie inside
// the 54 bytes that ReadBmpInfo demands for a header of 40 bytes or more.
constexpr std::size_t CompressionAt = FileHeaderSize + 16;
constexpr std::size_t ColoursUsedAt = FileHeaderSize + 32;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionRle8 = 1;
constexpr std::uint32_t CompressionRle4 = 2;
constexpr std::uint32_t CompressionBitFields = 3;
constexpr std::size_t BitFieldMasksSize = 12;  // after a 40-byte header; longer ones hold them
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

// Where the parts of a BMP lie, for a file whose header ReadBmpInfo took.
struct TBmpLayout {
    TBmpInfo Info;
    std::uint32_t Compression = CompressionNone;
    std::size_t TableAt = 0;     // colour table or bit-field masks
    std::uint32_t Colours = 0;   // entries of the colour table
    std::size_t EntrySize = 4;   // 3 in a core header's table
    std::uint64_t PixelsAt = 0;  // where a reader finds the pixels
};

bool SuitsBitDepth(std::uint32_t compression, std::uint16_t bits)
{
    switch (compression) {
    case CompressionNone: return true;
    case CompressionRle8: return bits == 8;
    case CompressionRle4: return bits == 4;
    case CompressionBitFields: return bits == 16 || bits == 32;
    default: return false;  // JPEG, PNG and the rest: no banner format
    }
}

// The result promises that the colour table lies inside the bytes, but nothing about the pixels:
// PixelsAt may still point past the end until PixelsComplete has looked.
std::optional<TBmpLayout> ReadLayout(std::string_view bytes)
{
    const auto info = ReadBmpInfo(bytes);
    if (!info)
        return std::nullopt;
    TBmpLayout layout{*info};
    const std::uint32_t headerSize = ReadLE(bytes, FileHeaderSize, 4);
    const bool core = headerSize == CoreHeaderSize;
    std::uint32_t coloursUsed = 0;
    // A core header has neither field, so it stays uncompressed with a full colour table.
    if (!core) {
        layout.Compression = ReadLE(bytes, CompressionAt, 4);
        coloursUsed = ReadLE(bytes, ColoursUsedAt, 4);
    }
    if (!SuitsBitDepth(layout.Compression, info->BitsPerPixel))
        return std::nullopt;
    // Compressed pictures are stored bottom-up only.
    if (info->TopDown && (layout.Compression == CompressionRle8 || layout.Compression == CompressionRle4))
        return std::nullopt;

    layout.TableAt = FileHeaderSize + headerSize;
    layout.EntrySize = core ? 3 : 4;
    std::uint64_t tableSize = 0;
    if (info->BitsPerPixel <= 8) {
        // A count of 0 stands for the full table, so 4 bits give 16 entries. The count may exceed
        // what the depth can index, up to 256, which is why DecodeRows bounds its copy again.
        layout.Colours = coloursUsed != 0 ? coloursUsed : 1u << info->BitsPerPixel;
        if (layout.Colours > MaxColours)
            return std::nullopt;
        tableSize = std::uint64_t{layout.Colours} * layout.EntrySize;
    } else if (layout.Compression == CompressionBitFields && headerSize == InfoHeaderSize) {
        tableSize = BitFieldMasksSize;
    }
    // For a core header with 4 bits per pixel the table starts at 26 and takes 16 * 3 = 48 bytes,
    // so it ends at 74.
    const std::uint64_t tableEnd = layout.TableAt + tableSize;
    if (tableEnd > bytes.size())
        return std::nullopt;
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
// sets inside the picture, y counting rows from the bottom. Pixels past the
// end of a row or above the top row are dropped. True when an end-of-bitmap
// code lies wholly inside the stream.
template <typename Put>
bool WalkRle(std::string_view stream, bool rle4, const TBmpInfo &info, Put put)
{
    std::size_t at = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // x advances even for a dropped pixel, so a run that is too long never wraps into the next
    // row: a run of 8 in a picture 5 wide sets 5 pixels and leaves x at 8 until a code moves it.
    auto pixel = [&](std::uint8_t index) {
        if (x < info.Width && y < info.Height)
            put(x, y, index);
        ++x;
    };
    // In RLE4 a byte holds two pixels, the high nibble first.
    auto nibbleOrByte = [rle4](std::uint8_t byte, unsigned i) -> std::uint8_t {
        if (!rle4)
            return byte;
        return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    };
    // Each branch checks what is left before it advances, so at never passes the stream's size and
    // this unsigned subtraction cannot wrap. Each pass takes at least two bytes, which bounds the
    // loop.
    while (stream.size() - at >= 2) {
        const std::uint8_t count = Byte(stream, at);
        const std::uint8_t code = Byte(stream, at + 1);
        at += 2;
        if (count > 0) {  // a run of count pixels
            // In RLE4 a run alternates between the two nibbles of its code byte: count 3 with code
            // 0x12 sets 1, 2, 1.
            for (unsigned i = 0; i < count; ++i)
                pixel(nibbleOrByte(code, i));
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
            // Both distances are unsigned bytes, so the position can only move right and up, and
            // the pixels passed over are not reported.
            x += Byte(stream, at);
            y += Byte(stream, at + 1);
            at += 2;
            break;
        default: {  // code pixels stored as they are, padded to a 16-bit word
            // Five RLE4 pixels need 3 data bytes and take 4 in the stream; three RLE8 pixels also
            // take 4. The padding must be present too, or the stream counts as cut off.
            const std::size_t dataBytes = rle4 ? (code + 1u) / 2u : code;
            const std::size_t padded = (dataBytes + 1u) / 2u * 2u;
            if (stream.size() - at < padded)
                return false;
            for (unsigned i = 0; i < code; ++i)
                pixel(nibbleOrByte(Byte(stream, at + (rle4 ? i / 2 : i)), i));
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

bool PixelsComplete(std::string_view bytes, const TBmpLayout &layout)
{
    // This comes before substr, which throws when the start lies past the end, and before the
    // 64-bit offset is narrowed to size_t.
    if (layout.PixelsAt > bytes.size())
        return false;
    const std::string_view pixels = bytes.substr(static_cast<std::size_t>(layout.PixelsAt));
    if (IsRle(layout))
        return WalkRle(pixels, layout.Compression == CompressionRle4, layout.Info,
                       [](std::int64_t, std::int64_t, std::uint8_t) {});
    // Rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(layout.Info.Width) * layout.Info.BitsPerPixel + 31) / 32 * 4;
    return rowBytes * static_cast<std::uint64_t>(layout.Info.Height) <= pixels.size();
}

void PutLE(std::string &out, std::uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An uncompressed 8-bit BMP of the top-left part of an RLE picture.
std::string ExpandRle(std::string_view bytes, const TBmpLayout &layout, std::int32_t maxWidth,
                      std::int32_t maxHeight)
{
    // A limit of 0 or less counts as 1, so the result has at least one pixel and a header that
    // ReadBmpInfo accepts.
    const std::int64_t width = std::min<std::int64_t>(layout.Info.Width, std::max(maxWidth, 1));
    const std::int64_t height = std::min<std::int64_t>(layout.Info.Height, std::max(maxHeight, 1));
    const std::int64_t rowBytes = (width + 3) / 4 * 4;
    // Rows bottom-up, as in the stream: the kept ones are the picture's top rows.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rowBytes * height), 0);
    // With 100 rows and a limit of 40, rows 60 to 99 from the bottom are kept; row 99, the top
    // one, lands in output row 39.
    const std::int64_t firstKept = layout.Info.Height - height;
    WalkRle(bytes.substr(static_cast<std::size_t>(layout.PixelsAt)), layout.Compression == CompressionRle4,
            layout.Info, [&](std::int64_t x, std::int64_t y, std::uint8_t index) {
                if (x < width && y >= firstKept)
                    pixels[static_cast<std::size_t>((y - firstKept) * rowBytes + x)] = index;
            });

    // The picture's own colours; an index beyond them (RLE4 with a short
    // table) is black.
    std::vector<std::uint32_t> colours(MaxColours, 0);
    // ReadLayout has capped Colours at 256, so the index stays in range. Three bytes B, G, R read
    // lowest first give 0x00RRGGBB, and the fourth byte of a longer entry is skipped.
    for (std::uint32_t i = 0; i < layout.Colours; ++i)
        colours[i] = ReadLE(bytes, layout.TableAt + i * layout.EntrySize, 3);
    // The view points into the local pixels, which is enough because WriteBmp copies them into the
    // string it returns.
    return WriteBmp({static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 8, CompressionNone,
                     colours,
                     std::string_view(reinterpret_cast<const char *>(pixels.data()), pixels.size())});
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

// The colours of an uncompressed picture whose rows the bytes hold.
TRgbPicture DecodeRows(std::string_view bytes, const TBmpLayout &layout)
{
    const TBmpInfo &info = layout.Info;
    // The table has an entry for each index the depth can express, 2, 16 or 256, so the lookup
    // below needs no range check. Entries the file does not supply stay black.
    std::vector<std::uint32_t> table(std::size_t{1} << std::min<unsigned>(info.BitsPerPixel, 8), 0);
    if (info.BitsPerPixel <= 8)
        for (std::uint32_t i = 0; i < layout.Colours && i < table.size(); ++i)
            table[i] = ReadLE(bytes, layout.TableAt + i * layout.EntrySize, 3);
    // 16 bits without bit fields are 5-5-5; 32 bits are B, G, R and a byte
    // that is ignored.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (info.BitsPerPixel == 32)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (layout.Compression == CompressionBitFields)
        for (unsigned i = 0; i < 3; ++i)
            masks[i] = ReadLE(bytes, FileHeaderSize + InfoHeaderSize + 4 * i, 4);

    TRgbPicture picture{info.Width, info.Height, {}};
    picture.Pixels.resize(static_cast<std::size_t>(info.Width) * static_cast<std::size_t>(info.Height));
    const std::size_t rowBytes = (static_cast<std::size_t>(info.Width) * info.BitsPerPixel + 31) / 32 * 4;
    for (std::int64_t row = 0; row < info.Height; ++row) {
        const std::size_t rowAt =
            static_cast<std::size_t>(layout.PixelsAt) + static_cast<std::size_t>(row) * rowBytes;
        // row counts as stored and y from the top: in a bottom-up picture of 3 rows, stored row 0
        // becomes y = 2.
        const std::int64_t y = info.TopDown ? row : info.Height - 1 - row;
        std::uint32_t *out =
            picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(info.Width);
        for (std::size_t x = 0; x < static_cast<std::size_t>(info.Width); ++x) {
            std::uint32_t colour = 0;
            if (info.BitsPerPixel <= 8) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12,
                // so it is in byte 1 with shift 8 - 4 - 4 = 0, the low nibble.
                const std::size_t bit = x * info.BitsPerPixel;
                const unsigned shift = 8 - info.BitsPerPixel - static_cast<unsigned>(bit % 8);
                const unsigned index =
                    (Byte(bytes, rowAt + bit / 8) >> shift) & ((1u << info.BitsPerPixel) - 1);
                colour = table[index];
            } else if (info.BitsPerPixel == 24) {
                colour = ReadLE(bytes, rowAt + 3 * x, 3);
            } else {
                const unsigned width = info.BitsPerPixel / 8;
                const std::uint32_t pixel = ReadLE(bytes, rowAt + width * x, width);
                colour = MaskedChannel(pixel, masks[0]) << 16 | MaskedChannel(pixel, masks[1]) << 8
                         | MaskedChannel(pixel, masks[2]);
            }
            out[x] = colour;
        }
    }
    return picture;
}

}  // namespace

std::optional<TBmpInfo> ReadBmpInfo(std::string_view bytes)
{
    // Eighteen bytes are the least that hold the file header and the size field, which decides how
    // much more is needed.
    if (bytes.size() < FileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint32_t headerSize = ReadLE(bytes, FileHeaderSize, 4);
    const std::size_t at = FileHeaderSize + 4;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    if (headerSize == CoreHeaderSize) {
        if (bytes.size() < FileHeaderSize + CoreHeaderSize)
            return std::nullopt;
        // A core header's dimensions are unsigned 16-bit values, so such a picture is never
        // top-down.
        width = ReadLE(bytes, at, 2);
        height = ReadLE(bytes, at + 2, 2);
        planes = ReadLE(bytes, at + 4, 2);
        bits = ReadLE(bytes, at + 6, 2);
    } else if (headerSize >= InfoHeaderSize) {
        if (bytes.size() < FileHeaderSize + InfoHeaderSize)
            return std::nullopt;
        // Both are signed here: a negative height marks a top-down picture, and a negative width
        // is refused below.
        width = static_cast<std::int32_t>(ReadLE(bytes, at, 4));
        height = static_cast<std::int32_t>(ReadLE(bytes, at + 4, 4));
        planes = ReadLE(bytes, at + 8, 2);
        bits = ReadLE(bytes, at + 10, 2);
    } else {
        return std::nullopt;
    }
    if (planes != 1 || !IsBitDepth(bits) || width <= 0 || height == 0
        || height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return TBmpInfo{static_cast<std::int32_t>(width),
                    static_cast<std::int32_t>(height < 0 ? -height : height), height < 0,
                    static_cast<std::uint16_t>(bits)};
}

bool BmpIsValid(std::string_view bytes)
{
    const auto layout = ReadLayout(bytes);
    return layout && PixelsComplete(bytes, *layout);
}

std::optional<std::string> BmpToShow(std::string_view bytes, std::int32_t maxWidth, std::int32_t maxHeight)
{
    const auto layout = ReadLayout(bytes);
    if (!layout || !PixelsComplete(bytes, *layout))
        return std::nullopt;
    // The size limits do not apply to an uncompressed picture; it is copied whole.
    if (!IsRle(*layout))
        return std::string(bytes);
    return ExpandRle(bytes, *layout, maxWidth, maxHeight);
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
    const auto layout = ReadLayout(bytes);
    if (!layout || !PixelsComplete(bytes, *layout))
        return std::nullopt;
    // An RLE stream of a few bytes can state a huge picture and still end properly, so the limit
    // is checked before anything of that size is allocated. The product of two positive 32-bit
    // values fits in 64 bits.
    if (static_cast<std::uint64_t>(layout->Info.Width) * static_cast<std::uint64_t>(layout->Info.Height)
        > maxPixels)
        return std::nullopt;
    if (!IsRle(*layout))
        return DecodeRows(bytes, *layout);
    const std::string expanded = ExpandRle(bytes, *layout, layout->Info.Width, layout->Info.Height);
    // The expanded file has its own table size and pixel offset, so the layout of the original
    // must not be used for it.
    const auto expandedLayout = ReadLayout(expanded);
    if (!expandedLayout)
        return std::nullopt;
    return DecodeRows(expanded, *expandedLayout);
}

std::uint64_t PaletteBmpSize(std::int64_t width, std::int64_t height)
{
    // For 10 x 2 pixels a row takes 12 bytes, so the size is 1078 + 24 = 1102. Negative dimensions
    // count as 0.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)) + 3) / 4 * 4;
    return FileHeaderSize + InfoHeaderSize + 4 * MaxColours
           + rowBytes * static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0));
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
