#include "package/TrustedKeys.h"

#include "package/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lets the unique_ptr below close the folder on each way out of KeyFileNames.
struct TDirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

struct TFdCloser {
    int Fd;
    ~TFdCloser()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// The .pub names of an open folder, sorted; false when it cannot be read to its end.
bool KeyFileNames(DIR *dir, std::vector<std::string> &names)
{
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.front() != '.' && name.ends_with(".pub"))
            names.push_back(name);
    }
    if (errno != 0)
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

// One key file of the open folder, looked at and opened there, never
// followed: a link is refused, anything but a regular file is not opened
// (a device could answer an open), and the owner and mode checked are those
// of the file that is read.
void LoadKeyFile(int folderFd, const std::string &folder, const std::string &name, uid_t user,
                 TTrustedKeys &trusted)
{
    const std::string path = folder + "/" + name;
    struct stat entry {};
    if (::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        trusted.Problems.push_back("trusted key: cannot read '" + path + "': " + std::strerror(errno));
        return;
    }
    if (S_ISLNK(entry.st_mode)) {
        trusted.Refused.push_back(MakeTrustRefusal(TTrustFault::KeyLink, "trusted key", path));
        return;
    }
    if (const TTrustFault fault = OwnerAndModeFault(entry, user, false); fault != TTrustFault::None) {
        trusted.Refused.push_back(MakeTrustRefusal(fault, "trusted key", path, &entry));
        return;
    }
    if (!S_ISREG(entry.st_mode)) {
        trusted.Problems.push_back("trusted key: '" + path + "'"
                                   + (S_ISDIR(entry.st_mode) ? " is a directory" : " is not a regular file"));
        return;
    }
    const int fd =
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)  // made a link since it was looked at
            trusted.Refused.push_back(MakeTrustRefusal(TTrustFault::KeyLink, "trusted key", path));
        else
            trusted.Problems.push_back("trusted key: cannot open '" + path + "': " + std::strerror(error));
        return;
    }
    const TFdCloser closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        trusted.Problems.push_back("trusted key: '" + path + "' is not a regular file");
        return;
    }
    if (const TTrustFault fault = OwnerAndModeFault(info, user, false); fault != TTrustFault::None) {
        trusted.Refused.push_back(MakeTrustRefusal(fault, "trusted key", path, &info));
        return;
    }
    std::string text;
    std::string error;
    if (ReadOpenSmallFile(fd, path, SignatureFileLimit, text, error) != TSmallFileStatus::Read) {
        trusted.Problems.push_back("trusted key: " + error);
        return;
    }
    auto key = ParsePublicKey(text, error);
    if (!key) {
        trusted.Problems.push_back("trusted key '" + path + "' is " + error);
        return;
    }
    trusted.Keys.push_back({std::move(*key), path});
}

void LoadTrustFolder(const std::string &folder, uid_t user, TTrustedKeys &trusted)
{
    std::string canonical;
    const TTrustRefusal located = LocateTrustFolder(folder, canonical);
    if (located.Fault == TTrustFault::Missing)
        return;  // no folder, no key
    if (located.Fault != TTrustFault::None) {
        trusted.Refused.push_back(located);
        return;
    }
    if (TTrustRefusal above = CheckFoldersAbove(canonical, user); above.Fault != TTrustFault::None) {
        trusted.Refused.push_back(std::move(above));
        return;
    }
    // Opened once by the path without links; what is listed and read is that folder.
    const int fd = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        trusted.Refused.push_back(
            MakeTrustRefusal(TTrustFault::Unreadable, "trust folder", folder, nullptr, std::strerror(errno)));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        trusted.Refused.push_back(
            MakeTrustRefusal(TTrustFault::Unreadable, "trust folder", folder, nullptr, std::strerror(errno)));
        ::close(fd);
        return;
    }
    if (const TTrustFault fault = OwnerAndModeFault(info, user, false); fault != TTrustFault::None) {
        trusted.Refused.push_back(MakeTrustRefusal(fault, "trust folder", folder, &info));
        ::close(fd);
        return;
    }
    const std::unique_ptr<DIR, TDirCloser> dir(::fdopendir(fd));
    std::vector<std::string> names;
    if (!dir || !KeyFileNames(dir.get(), names)) {
        const int error = errno;
        if (!dir)
            ::close(fd);
        trusted.Refused.push_back(
            MakeTrustRefusal(TTrustFault::Unreadable, "trust folder", folder, nullptr, std::strerror(error)));
        return;
    }
    // The keys are opened in the folder that was checked and listed, not by path again.
    for (const std::string &name : names)
        LoadKeyFile(::dirfd(dir.get()), folder, name, user, trusted);
}

}  // namespace

std::vector<std::string> DefaultTrustFolders()
{
    std::vector<std::string> folders{"/etc/korvana/trusted-keys"};
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, and HOME is tried instead. With
    // neither usable, only the system folder remains.
    if (config && *config == '/')
        folders.push_back(std::string(config) + "/korvana/trusted-keys");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.config/korvana/trusted-keys");
    return folders;
}

TTrustedKeys LoadTrustedKeys(const std::vector<std::string> &folders)
{
    TTrustedKeys trusted;
    trusted.Folders = folders;
    const uid_t user = ::geteuid();
    for (const std::string &folder : folders)
        LoadTrustFolder(folder, user, trusted);
    return trusted;
}

std::string GivenTrustFolderError(const std::string &folder)
{
    std::string canonical;
    TTrustRefusal located = LocateTrustFolder(folder, canonical);
    if (located.Fault != TTrustFault::None)
        return located.Reason;
    // Listing it is what the keys need; root reads any folder, others may not.
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(canonical.c_str()));
    if (!dir)
        return MakeTrustRefusal(TTrustFault::Unreadable, "trust folder", folder, nullptr,
                                std::strerror(errno))
            .Reason;
    return {};
}
