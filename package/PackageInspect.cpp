/*
 * Takes a package file through load, optional check of the stored bytes, sums, trailer and
 * descrambling, stopping at the first step that fails. The trailer covers the scrambled bytes, so
 * descrambling has to come last, and after any other result the buffer stays as loaded.
 * LoadPackage turns the outcome into flags or an error text.
 */
#include "package/PackageInspect.h"

#include "package/PackageChecksum.h"
#include "package/PackageDecode.h"
#include "package/PackageFile.h"

TPackageCheck LoadAndVerifyPackage(TPackageBuffer &buffer, TPackageSums &sums, const std::string &fileName,
                                   TPackageFileRead &read, const TStoredBytesCheck &storedCheck)
{
    // A missing file does not end here: it goes on with Loaded at 0, and VerifyCheckSum refuses
    // it.
    if (!LoadFileToBuffer(buffer, sums, fileName, read))
        return TPackageCheck::NotLoaded;
    // The very bytes that are summed and sent, from the one read of the file.
    if (storedCheck
        && !storedCheck(std::string_view(reinterpret_cast<const char *>(buffer.data()), read.Loaded),
                        read.FileIsLonger))
        return TPackageCheck::Refused;
    CalcCheckSummInBuffer(buffer, sums, PackageChecksumCount);
    if (!VerifyCheckSum(buffer, sums, read.Loaded))
        return TPackageCheck::Mismatch;
    DecodeBuffer(buffer, sums);
    return TPackageCheck::Verified;
}

std::string LoadPackage(const std::string &fileName, TLoadedPackage &package,
                        const TStoredBytesCheck &storedCheck)
{
    package.Identity = {fileName, 0, {}};
    package.Loaded = 0;
    package.Valid = false;
    package.Refused = false;
    TPackageFileRead read;
    const TPackageCheck check =
        LoadAndVerifyPackage(package.Buffer, package.Sums, fileName, read, storedCheck);
    package.Identity = read.Identity;
    package.Loaded = read.Loaded;
    if (check == TPackageCheck::NotLoaded)
        return "cannot load '" + fileName + "'";
    // A file that gave some bytes before a read failed is reported by its count.
    if (!read.Problem.empty() && read.Loaded == 0)
        return read.Problem;
    package.Valid = check == TPackageCheck::Verified;
    package.Refused = check == TPackageCheck::Refused;
    // An empty text does not mean a verified package: a mismatch or a refusal returns it too, so
    // callers must look at Valid and Refused.
    return {};
}
