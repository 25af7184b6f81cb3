#pragma once
// What the tools show of a loaded package: "kvn info" and the flasher's
// --verify-only print the same report.

#include "package/PackageInspect.h"

#include <functional>
#include <string>
#include <string_view>

// The release notes are Windows-1251 bytes; the tool that prints them turns
// them into its text (the package core holds no code page tables).
using TNotesText = std::function<std::string(std::string_view cp1251)>;

// file, size, trailer; for a valid package also the parameter bytes, the
// release notes line by line, the banner's size and picture format, and a
// line when the image is all zero bytes (PackageAllZeroText). A package its
// signature check refused shows its trailer alone.
// Every line ends with a line end.
std::string PackageReportText(const std::string &fileName, const TLoadedPackage &package,
                              const TNotesText &notesText);

// The line of an image that is all zero bytes, without its "image: ".
inline constexpr const char *PackageAllZeroText =
    "all 122880 bytes an update sends are zero; the trailer of an all-zero file matches by accident";

// The parameter bytes as upper-case hex pairs with separator between them.
std::string ParameterHexText(const TPackageSums &sums, const char *separator);

// Why a load that did not verify may never have had a chance to; empty when
// the whole package was read.
std::string ShortLoadText(const TLoadedPackage &package);
