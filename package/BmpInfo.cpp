#include "package/BmpInfo.h"

#include <limits>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::size_t PixelOffsetAt = 10;
constexpr std::size_t CompressionAt = FileHeaderSize + 16;
constexpr std::uint32_t CompressionRle8 = 1;
constexpr std::uint32_t CompressionRle4 = 2;

std::uint32_t ReadLE(std::string_view bytes, std::size_t offset, unsigned width)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

bool IsBitDepth(std::uint32_t bits)
{
    switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<BmpInfo> ReadBmpInfo(std::string_view bytes)
{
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
        width = ReadLE(bytes, at, 2);
        height = ReadLE(bytes, at + 2, 2);
        planes = ReadLE(bytes, at + 4, 2);
        bits = ReadLE(bytes, at + 6, 2);
    } else if (headerSize >= InfoHeaderSize) {
        if (bytes.size() < FileHeaderSize + InfoHeaderSize)
            return std::nullopt;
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
    return BmpInfo{static_cast<std::int32_t>(width),
                   static_cast<std::int32_t>(height < 0 ? -height : height), height < 0,
                   static_cast<std::uint16_t>(bits)};
}

bool BmpPixelsComplete(std::string_view bytes)
{
    const auto info = ReadBmpInfo(bytes);
    if (!info)
        return false;
    if (ReadLE(bytes, FileHeaderSize, 4) >= InfoHeaderSize) {
        const std::uint32_t compression = ReadLE(bytes, CompressionAt, 4);
        if (compression == CompressionRle8 || compression == CompressionRle4)
            return true;
    }
    // Rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(info->Width) * info->BitsPerPixel + 31) / 32 * 4;
    const std::uint64_t end =
        ReadLE(bytes, PixelOffsetAt, 4) + rowBytes * static_cast<std::uint64_t>(info->Height);
    return end <= bytes.size();
}
