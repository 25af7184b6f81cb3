#include "tools/kvn/BannerInput.h"

#include "package/BmpInfo.h"
#include "package/PackageLayout.h"
#include "package/SmallFile.h"
#include "tools/kvn/PngPicture.h"

#include <cstdint>

namespace {

// Far beyond any banner: a picture this large could not fit anyway, and
// reading it is refused before any memory is spent on it.
constexpr std::size_t PictureFileLimit = 16 * 1024 * 1024;
// The most pixels an 8-bit banner can have, one byte each.
constexpr std::uint64_t BannerPixelLimit = PackageBannerMaxLength;
constexpr int ShownWidth = PackageBannerShownWidth;
constexpr int ShownHeight = PackageBannerShownHeight;

std::string Quoted(const std::string &name)
{
    return "'" + name + "'";
}

bool FitsAsPalette(std::int64_t width, std::int64_t height)
{
    return PaletteBmpSize(width, height) <= PackageBannerMaxLength;
}

// The largest picture of the same proportions that fits as an 8-bit BMP.
std::string LargestFit(std::int64_t width, std::int64_t height)
{
    const TPaletteFit fit = LargestPaletteFit(width, height, PackageBannerMaxLength);
    if (fit.Width == 0)
        return {};
    return std::to_string(fit.Width) + " x " + std::to_string(fit.Height);
}

bool StartsAsBmp(const std::string &bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::string TooLargeText(const std::string &fileName, std::int64_t width, std::int64_t height)
{
    std::string text =
        Quoted(fileName) + " is " + std::to_string(width) + " x " + std::to_string(height)
        + " pixels: even as an 8-bit palette BMP it takes " + std::to_string(PaletteBmpSize(width, height))
        + " bytes, and the banner region holds " + std::to_string(PackageBannerMaxLength) + ". ";
    const std::string sameShape = LargestFit(width, height);
    if (!sameShape.empty())
        text += "In its proportions at most " + sameShape + " fits; ";
    return text + "the window shows " + std::to_string(ShownWidth) + " x " + std::to_string(ShownHeight)
           + ", which fits";
}

std::string DepthText(const TBmpInfo &info)
{
    return std::to_string(info.Width) + " x " + std::to_string(info.Height) + " at "
           + std::to_string(info.BitsPerPixel) + " bits";
}

bool Convert(const std::string &fileName, const TRgbPicture &picture, const std::string &what,
             std::size_t inputSize, TBannerInput &banner)
{
    banner.Bytes = EncodePaletteBmp(picture);
    banner.Report =
        Quoted(fileName) + " (" + what + ", " + std::to_string(inputSize) + " bytes) "
        + (inputSize > PackageBannerMaxLength ? "does not fit the banner region as it is" : "is not a BMP")
        + ": packed as an 8-bit palette BMP of " + std::to_string(banner.Bytes.size()) + " bytes";
    return true;
}

}  // namespace

bool MakeBanner(const std::string &fileName, bool force, TBannerInput &banner, std::string &error)
{
    std::string bytes;
    const TSmallFileStatus read = ReadSmallFile(fileName, PictureFileLimit, true, bytes, error);
    if (read != TSmallFileStatus::Read) {
        if (read == TSmallFileStatus::TooLarge)
            error += "; the banner region holds " + std::to_string(PackageBannerMaxLength)
                     + " bytes, which a " + std::to_string(ShownWidth) + " x " + std::to_string(ShownHeight)
                     + " picture fits as an 8-bit palette BMP";
        return false;
    }
    banner = {};

    std::string pngError;
    if (LooksLikePng(bytes)) {
        if (const auto picture = DecodePng(bytes, BannerPixelLimit, pngError)) {
            if (!FitsAsPalette(picture->Width, picture->Height)) {
                error = TooLargeText(fileName, picture->Width, picture->Height);
                return false;
            }
            return Convert(fileName, *picture,
                           "PNG, " + std::to_string(picture->Width) + " x " + std::to_string(picture->Height),
                           bytes.size(), banner);
        }
    }

    // The window's own rule: a banner it would show is packed as it is.
    const std::string bmpFault = BmpFault(bytes);
    if (bmpFault.empty()) {
        if (bytes.size() <= PackageBannerMaxLength) {
            banner.Bytes = bytes;
            return true;
        }
        const TBmpInfo info = *ReadBmpInfo(bytes);
        if (!FitsAsPalette(info.Width, info.Height)) {
            error = TooLargeText(fileName, info.Width, info.Height);
            return false;
        }
        const auto picture = DecodeBmp(bytes, BannerPixelLimit);
        if (!picture) {
            error = Quoted(fileName) + ": cannot decode the BMP";
            return false;
        }
        return Convert(fileName, *picture, "BMP, " + DepthText(info), bytes.size(), banner);
    }

    // The window would not show it: packed only on request, as it is.
    const std::string why = StartsAsBmp(bytes) ? "is not a valid BMP (" + bmpFault + ")"
                            : pngError.empty() ? "is not a valid BMP or PNG"
                                               : "is not a valid BMP or PNG (" + pngError + ")";
    if (!force) {
        error = Quoted(fileName) + " " + why + ", which the window would not show (--force packs it anyway)";
        return false;
    }
    if (bytes.size() > PackageBannerMaxLength) {
        error = Quoted(fileName) + " is larger than " + std::to_string(PackageBannerMaxLength)
                + " bytes and not a picture kvn can convert";
        return false;
    }
    banner.Bytes = bytes;
    banner.Report = "warning: banner " + Quoted(fileName) + " " + why + "; packed as it is";
    return true;
}
