#include "tools/kvn/ToolFiles.h"

#include "package/SmallFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Quoted(const std::string &name)
{
    return "'" + name + "'";
}

std::string SystemError()
{
    return std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A name that no one can have planted ahead: O_EXCL refuses any existing
// entry, a symlink included.
int CreateTemporary(int dirFd, const std::string &name, std::string &temporary)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(entropy());
        const int fd =
            ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

bool ReadFileBytes(const std::string &fileName, std::size_t limit, std::string &bytes, std::string &error)
{
    return ReadSmallFile(fileName, limit, true, bytes, error) == TSmallFileStatus::Read;
}

TOutputDir::TOutputDir(const std::string &path) : FPath(path)
{
    FFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0)
        FError = "cannot open directory " + Quoted(path) + ": " + SystemError();
}

TOutputDir::~TOutputDir()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TOutputDir::WriteFile(const std::string &name, std::string_view bytes, std::string &error) const
{
    const std::string shown = Quoted((std::filesystem::path(FPath) / name).string());
    std::string temporary;
    const int fd = CreateTemporary(FFd, name, temporary);
    if (fd < 0) {
        error = "cannot write " + shown + ": " + SystemError();
        return false;
    }
    bool written = WriteAll(fd, bytes);
    int failure = errno;
    if (written && ::fsync(fd) != 0) {
        written = false;
        failure = errno;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::renameat(FFd, temporary.c_str(), FFd, name.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlinkat(FFd, temporary.c_str(), 0);
        error = "cannot write " + shown + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string &fileName, std::string_view bytes, std::string &error)
{
    const std::filesystem::path path(fileName);
    if (!path.has_filename()) {
        error = "cannot write " + Quoted(fileName) + ": not a file name";
        return false;
    }
    const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    const TOutputDir output(dir);
    if (!output.Valid()) {
        error = "cannot write " + Quoted(fileName) + ": " + output.Error();
        return false;
    }
    return output.WriteFile(path.filename().string(), bytes, error);
}

bool WriteNewFile(const std::string &fileName, std::string_view bytes, unsigned mode, std::string &error)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        error = "cannot create " + Quoted(fileName) + ": " + SystemError();
        return false;
    }
    // The umask may only take bits away; the mode is the one asked for.
    bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!written)
        error = "cannot write " + Quoted(fileName) + ": " + SystemError();
    if (::close(fd) != 0 && written) {
        error = "cannot write " + Quoted(fileName) + ": " + SystemError();
        written = false;
    }
    if (!written)
        ::unlink(fileName.c_str());
    return written;
}
