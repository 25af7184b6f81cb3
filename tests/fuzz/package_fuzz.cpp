// A package file of any content and size through the File action's steps:
// load, sum, verify, descramble, extract the notes and the banner, and decode
// the banner as the window does. When the first byte is odd and the file is
// long enough, the trailer is rewritten first, so the valid path is fuzzed too.
#include "package/Package.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The loader reads a path; a memory file gives one without touching the disk.
std::string WriteMemoryFile(int &fd, const std::vector<std::uint8_t> &bytes)
{
    fd = memfd_create("package", MFD_CLOEXEC);
    Check(fd >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0);
        done += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::uint8_t> file(data, data + size);
    if (size >= PackageMinimumSize && (data[0] & 1))
        WriteTrailer(file);

    static auto buffer = std::make_unique<TPackageBuffer>();
    TPackageSums sums{};
    int fd = -1;
    const std::string path = WriteMemoryFile(fd, file);
    std::size_t loadedCount = 0;
    const bool loaded = LoadFileToBuffer(*buffer, sums, path, loadedCount);
    close(fd);
    Check(loaded);

    CalcCheckSummInBuffer(*buffer, sums, PackageChecksumCount);
    const bool valid = VerifyCheckSum(*buffer, sums, loadedCount);
    Check(loadedCount == std::min(size, PackageBufferSize));
    if (size < PackageMinimumSize)
        Check(!valid);
    if (size >= PackageMinimumSize && (data[0] & 1))
        Check(valid);

    // Garbage lengths are the point: extraction runs whether or not it verified.
    DecodeBuffer(*buffer, sums);
    const std::string notes = ExtractNotes(*buffer);
    const std::string banner = ExtractBanner(*buffer);
    Check(notes.size() <= PackageBufferSize);
    Check(banner.size() <= PackageBufferSize);
    for (const auto &line : SplitNoteLines(notes))
        Check(line.size() <= notes.size());

    (void)ReadBmpInfo(banner);
    // As the window draws it: the shared check first, then Qt's reader.
    const auto shown = BmpToShow(banner, 400, 150);
    Check(shown.has_value() == BmpIsValid(banner));
    if (!shown)
        return 0;
    Check(BmpIsValid(*shown));
    const QImage picture = QImage::fromData(
        QByteArray::fromRawData(shown->data(), static_cast<qsizetype>(shown->size())), "BMP");
    Check(picture.isNull() || (picture.width() > 0 && picture.height() > 0));
    return 0;
}
