/*
 * Reads a small file whole or reports why not. ReadSmallFile opens the path, makes sure it is a
 * regular file and leaves the reading to ReadOpenSmallFile, then closes the descriptor it opened.
 * On every failure bytes is left empty.
 */
#include "package/SmallFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSmallFileStatus ReadSmallFile(const std::string &path, std::size_t limit, bool followLinks,
                               std::string &bytes, std::string &error)
{
    const std::string name = "'" + path + "'";
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // Saved at once, since building the messages may change errno.
        const int openError = errno;
        if (openError == ENOENT) {
            error = "cannot open " + name + ": " + std::strerror(openError);
            return TSmallFileStatus::Missing;
        }
        // With O_NOFOLLOW, ELOOP reports a symlink at the path. When links are followed it means
        // too many of them, which counts as Unreadable.
        if (openError == ELOOP && !followLinks) {
            error = name + " is a symbolic link";
            return TSmallFileStatus::NotAFile;
        }
        error = "cannot open " + name + ": " + std::strerror(openError);
        return TSmallFileStatus::Unreadable;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file tested is the file read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = name + (S_ISDIR(info.st_mode) ? " is a directory" : " is not a regular file");
        ::close(fd);
        return TSmallFileStatus::NotAFile;
    }
    const TSmallFileStatus status = ReadOpenSmallFile(fd, path, limit, bytes, error);
    ::close(fd);
    return status;
}

TSmallFileStatus ReadOpenSmallFile(int fd, const std::string &path, std::size_t limit, std::string &bytes,
                                   std::string &error)
{
    const std::string name = "'" + path + "'";
    // One byte past the limit tells a file that is too large.
    bytes.assign(limit + 1, '\0');
    std::size_t filled = 0;
    // A read may return less than asked for, so it repeats until the end of the file or a full
    // buffer. With a limit of 1024, a file of 1024 bytes passes and filled reaches 1025 for a
    // longer one.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            bytes.clear();
            return TSmallFileStatus::Unreadable;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the zero bytes that the reads did not overwrite.
    bytes.resize(filled);
    if (filled > limit) {
        error = name + " is larger than " + std::to_string(limit) + " bytes";
        bytes.clear();
        return TSmallFileStatus::TooLarge;
    }
    return TSmallFileStatus::Read;
}
