/*
 * Builds the plain-text report of a loaded package, one fact a line. PackageReportText stops early
 * for a refused package or one that did not verify, so the notes, banner and image are taken out
 * of the buffer only when Valid is set. The banner's bytes go through BannerText, which judges
 * them with BmpFault, and each note line goes through the caller's converter before it is printed.
 */
#include "package/PackageReport.h"

#include "package/BmpInfo.h"
#include "package/NotesText.h"
#include "package/PackageChecksum.h"
#include "package/PackageExtract.h"

#include <cstdio>

namespace {

std::string HexByte(std::uint8_t byte)
{
    // Two digits and the terminating zero: byte 0x0A gives "0A".
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

std::string BannerText(const std::string &banner)
{
    std::string text = std::to_string(banner.size()) + " bytes, ";
    if (banner.empty())
        return text + "not a BMP: the window shows an empty banner";
    // The window's own rule: what it would not show, it skips.
    const std::string fault = BmpFault(banner);
    // The dereference below relies on BmpFault finding no fault only in a banner whose header
    // ReadBmpInfo can read.
    if (fault.empty()) {
        const TBmpInfo bmp = *ReadBmpInfo(banner);
        return text + std::to_string(bmp.Width) + " x " + std::to_string(bmp.Height) + ", "
               + std::to_string(bmp.BitsPerPixel) + " bits per pixel";
    }
    constexpr const char *NotShown = ": the window would not show it and keeps its previous banner";
    // A faulty banner may still have a readable header; its dimensions are then reported beside
    // the fault. Without one, the first two bytes decide between a damaged BMP and something else.
    const auto bmp = ReadBmpInfo(banner);
    if (!bmp)
        return text
               + (banner.starts_with("BM") ? "not a valid BMP (" + fault + ")" : std::string("not a BMP"))
               + NotShown;
    return text + std::to_string(bmp->Width) + " x " + std::to_string(bmp->Height) + ", "
           + std::to_string(bmp->BitsPerPixel) + " bits per pixel, not a valid BMP (" + fault + ")"
           + NotShown;
}

}  // namespace

std::string ParameterHexText(const TPackageSums &sums, const char *separator)
{
    std::string text;
    for (const std::uint8_t byte : ParameterBytes(sums)) {
        // The text is empty only before the first byte, so the separator lands between pairs and
        // not at either end.
        if (!text.empty())
            text += separator;
        text += HexByte(byte);
    }
    return text;
}

std::string ShortLoadText(const TLoadedPackage &package)
{
    if (package.Loaded >= PackageMinimumSize)
        return {};
    // The size on disk tells a read that stopped early from a file that is simply short: 250,152
    // bytes on disk with 1,000 loaded names the 1,000, while a 1,000-byte file gets the plain
    // text.
    if (package.Identity.Size >= PackageMinimumSize)
        return "only " + std::to_string(package.Loaded) + " bytes could be read: " + PackageTooShortText;
    return PackageTooShortText;
}

std::string PackageReportText(const std::string &fileName, const TLoadedPackage &package,
                              const TNotesText &notesText)
{
    std::string text =
        "file: " + fileName + "\n" + "size: " + std::to_string(package.Identity.Size) + " bytes\n";
    // Refused by its signature before the chain summed it: its trailer over
    // the stored bytes, and nothing of what they hold.
    if (package.Refused)
        return text + "trailer: "
               + (StoredTrailerMatches(package.Buffer, package.Loaded) ? "valid" : "does not match") + "\n";
    if (!package.Valid) {
        const std::string reason = ShortLoadText(package);
        return text + "trailer: does not match" + (reason.empty() ? "" : " (" + reason + ")") + "\n";
    }
    text += "trailer: valid\n";
    text += "params: " + ParameterHexText(package.Sums, " ") + "\n";
    const std::string notes = ExtractNotes(package.Buffer);
    text += "notes: " + std::to_string(notes.size()) + " bytes\n";
    for (const std::string &line : SplitNoteLines(notes))
        text += "  " + notesText(line) + "\n";
    text += "banner: " + BannerText(ExtractBanner(package.Buffer)) + "\n";
    if (ImageIsAllZero(package.Buffer))
        text += std::string("image: ") + PackageAllZeroText + "\n";
    return text;
}
