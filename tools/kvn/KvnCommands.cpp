#include "tools/kvn/KvnCommands.h"

#include "cli/DisplayText.h"
#include "package/Package.h"
#include "protocol/Cp1251.h"
#include "tools/kvn/BannerInput.h"
#include "tools/kvn/ToolFiles.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

namespace {

int Fail(const std::string &message)
{
    std::cerr << "kvn: " << message << '\n';
    return KvnExitError;
}

// The package buffer is 256 KB: kept off the stack.
std::unique_ptr<TLoadedPackage> Load(const std::string &packageFile, std::string &error)
{
    auto package = std::make_unique<TLoadedPackage>();
    error = LoadPackage(packageFile, *package);
    return package;
}

}  // namespace

int RunInfo(const std::string &packageFile)
{
    std::string error;
    const auto package = Load(packageFile, error);
    if (!error.empty())
        return Fail(error);

    // Notes come from whoever made the package: never raw onto the terminal.
    std::cout << PackageReportText(EscapeForDisplay(packageFile), *package, [](std::string_view line) {
        return EscapeForDisplay(Cp1251ToUtf8(line));
    });
    return package->Valid ? KvnExitValid : KvnExitInvalid;
}

int RunExtract(const std::string &packageFile, const std::string &directory)
{
    std::string error;
    const auto package = Load(packageFile, error);
    if (!error.empty())
        return Fail(error);
    if (!package->Valid) {
        const std::string reason = ShortLoadText(*package);
        std::cerr << "kvn: '" << packageFile << "': " << (reason.empty() ? "trailer does not match" : reason)
                  << ", nothing extracted\n";
        return KvnExitInvalid;
    }

    std::error_code status;
    std::filesystem::create_directories(directory, status);
    const TOutputDir dir(directory);
    if (!dir.Valid())
        return Fail(status ? "cannot create directory '" + directory + "': " + status.message()
                           : dir.Error());

    // The whole region, so that a pack of what was extracted loses nothing.
    const std::string_view image(reinterpret_cast<const char *>(package->Buffer.data()) + PackageImageOffset,
                                 PackageImageRegionSize);
    const struct {
        const char *Name;
        std::string Bytes;
    } files[] = {
        {"image.bin", std::string(image)},
        {"params.txt", ParameterHexText(package->Sums, "") + "\n"},
        {"notes.txt", Cp1251ToUtf8(ExtractNotes(package->Buffer))},
        {"banner.bmp", ExtractBanner(package->Buffer)},
    };
    for (const auto &file : files)
        if (!dir.WriteFile(file.Name, file.Bytes, error))
            return Fail(error);
    std::cout << "image.bin: " << PackageImageRegionSize << " bytes, the whole firmware region; "
              << "an update sends its first " << PackageImageSentSize << " bytes\n";
    return KvnExitValid;
}

int RunPack(const TPackOptions &options)
{
    TPackageContents contents;
    std::string bytes;
    std::string error;

    if (!ReadFileBytes(options.ImageFile, PackageImageRegionSize, bytes, error))
        return Fail("firmware image: " + error);
    if (bytes.empty())
        std::cerr << "kvn: warning: firmware image '" << options.ImageFile
                  << "' is empty: the package carries 0xFF only\n";
    contents.Image.assign(bytes.begin(), bytes.end());

    // A Windows-1251 byte takes at most three bytes of UTF-8.
    if (!ReadFileBytes(options.NotesFile, 3 * PackageNotesMaxLength, bytes, error))
        return Fail("release notes: " + error);
    const auto notes = Utf8ToCp1251Strict(bytes);
    if (!notes)
        return Fail("release notes: '" + options.NotesFile
                    + "' is not UTF-8 text that Windows-1251 can hold");
    contents.Notes = *notes;

    TBannerInput banner;
    if (!MakeBanner(options.BannerFile, options.Force, banner, error))
        return Fail("banner picture: " + error);
    if (!banner.Report.empty())
        std::cerr << "kvn: " << banner.Report << '\n';
    contents.Banner = banner.Bytes;

    if (!options.KeyFile.empty()) {
        if (!ReadFileBytes(options.KeyFile, PackageKeySize, bytes, error))
            return Fail("key: " + error);
        if (bytes.size() != PackageKeySize)
            return Fail("key: '" + options.KeyFile + "' has " + std::to_string(bytes.size())
                        + " bytes; a key has exactly " + std::to_string(PackageKeySize));
        std::copy(bytes.begin(), bytes.end(), contents.Key.begin());
    } else {
        contents.Key = MakeKey(options.Seed ? *options.Seed : std::random_device{}());
    }
    contents.Params = options.Params;

    std::vector<std::uint8_t> package;
    try {
        package = BuildPackage(contents);
    } catch (const std::invalid_argument &refused) {
        return Fail(refused.what());
    }
    const std::string_view packageBytes(reinterpret_cast<const char *>(package.data()), package.size());
    if (!WriteFileBytes(options.OutputFile, packageBytes, error))
        return Fail(error);
    std::cout << "wrote " << options.OutputFile << " (" << package.size() << " bytes)\n";
    return KvnExitValid;
}
