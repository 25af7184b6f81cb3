// Any bytes as a banner, through both of its readers: the package core's
// decoder, which kvn converts from, and the window's way, the core's plain
// form read by Qt. Both take the same banners, and what the window draws of
// the top-left 400 x 150 pixels is the decoder's picture.
#include "package/BmpInfo.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::int32_t ShownWidth = 400;
constexpr std::int32_t ShownHeight = 150;
// A whole picture is decoded up to this many pixels; a larger one, which
// kvn refuses as too large, is compared in its shown part alone.
constexpr std::uint64_t WholePixels = std::uint64_t{1} << 20;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string fault = BmpFault(bytes);
    Check(BmpIsValid(bytes) == fault.empty());

    std::string shownFault;
    const auto shown = BmpToShow(bytes, ShownWidth, ShownHeight, &shownFault);
    Check(shown.has_value() == fault.empty());
    Check(shownFault == fault);
    const auto info = ReadBmpInfo(bytes);
    if (!shown) {
        Check(!DecodeBmp(bytes, WholePixels).has_value());
        return 0;
    }
    Check(info.has_value());

    // The window's way: Qt's reader over the plain form.
    const QImage read = QImage::fromData(
        QByteArray::fromRawData(shown->data(), static_cast<qsizetype>(shown->size())), "BMP");
    Check(!read.isNull());
    const QImage window = read.convertToFormat(QImage::Format_RGB32);
    const std::int32_t width = std::min(info->Width, ShownWidth);
    const std::int32_t height = std::min(info->Height, ShownHeight);
    Check(window.width() == width && window.height() == height);

    // kvn's way: the whole picture's colours, or, when it is too large to
    // decode whole, the plain form's own, which the core wrote from them.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(info->Width) * static_cast<std::uint64_t>(info->Height);
    const auto decoded = DecodeBmp(bytes, pixels <= WholePixels ? WholePixels : 0);
    Check(decoded.has_value() == (pixels <= WholePixels));
    const auto reference = decoded ? decoded : DecodeBmp(*shown, WholePixels);
    Check(reference.has_value());
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            Check(
                (window.pixel(x, y) & 0xFFFFFFu)
                == reference->Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(reference->Width)
                                     + static_cast<std::size_t>(x)]);
    return 0;
}
