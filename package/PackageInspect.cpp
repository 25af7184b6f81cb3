/*
 * Takes a package file through load, optional check of the stored bytes, summing, trailer
 * comparison and descrambling, and stops at the first step that fails. Descrambling has to come
 * last, since the sums cover the bytes as stored. LoadPackage puts a probe in front, which opens
 * the file on its own just to word an error, and turns the outcome into flags.
 */
#include "package/PackageInspect.h"

#include "package/PackageChecksum.h"
#include "package/PackageDecode.h"
#include "package/PackageFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The load itself treats these cases as random content; a tool wants the reason.
std::string ProbeReadable(const std::string &fileName, std::uint64_t &size)
{
    const std::string name = "'" + fileName + "'";
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return "cannot open " + name + ": " + std::strerror(errno);
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = "cannot read " + name + ": " + std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        problem = name + " is a directory";
    else if (!S_ISREG(info.st_mode))
        problem = name + " is not a regular file";
    else
        size = static_cast<std::uint64_t>(info.st_size);
    char probe = 0;
    // Opening and fstat can succeed where reading fails, so one byte is tried. An empty file
    // passes and is left to the length test in VerifyCheckSum.
    if (problem.empty() && size > 0 && ::read(fd, &probe, 1) < 0)
        problem = "cannot read " + name + ": " + std::strerror(errno);
    ::close(fd);
    return problem;
}

}  // namespace

TPackageCheck LoadAndVerifyPackage(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                                   std::size_t &loaded, const TStoredBytesCheck &storedCheck)
{
    bool fileIsLonger = false;
    // Without a check nobody uses the flag, so the null pointer spares the extra read.
    if (!LoadFileToBuffer(buffer, sums, fileName, loaded, storedCheck ? &fileIsLonger : nullptr))
        return TPackageCheck::NotLoaded;
    // The very bytes that are summed and sent, from the one read of the file.
    if (storedCheck
        && !storedCheck(std::string_view(reinterpret_cast<const char *>(buffer.data()), loaded),
                        fileIsLonger))
        return TPackageCheck::Refused;
    CalcCheckSummInBuffer(buffer, sums, PackageChecksumCount);
    if (!VerifyCheckSum(buffer, sums, loaded))
        return TPackageCheck::Mismatch;
    // Reached only on a match: after a mismatch the buffer keeps its stored form and the parameter
    // sums are not set.
    DecodeBuffer(buffer, sums);
    return TPackageCheck::Verified;
}

std::string LoadPackage(const std::string &fileName, TLoadedPackage &package,
                        const TStoredBytesCheck &storedCheck)
{
    package.FileSize = 0;
    package.Loaded = 0;
    package.Valid = false;
    package.Refused = false;
    std::string problem = ProbeReadable(fileName, package.FileSize);
    if (!problem.empty())
        return problem;
    const TPackageCheck check =
        LoadAndVerifyPackage(package.Buffer, package.Sums, fileName, package.Loaded, storedCheck);
    if (check == TPackageCheck::NotLoaded)
        return "cannot load '" + fileName + "'";
    package.Valid = check == TPackageCheck::Verified;
    package.Refused = check == TPackageCheck::Refused;
    // An empty text means only that the load ran; a refusal or mismatch shows in the flags.
    return {};
}
