#pragma once
// Reading a whole file of bounded size: the keys and signatures of signing,
// and the files kvn packs.

#include <cstddef>
#include <string>

enum class TSmallFileStatus {
    Read,
    Missing,     // no such file
    NotAFile,    // a directory, a symlink (when not followed), a FIFO or a device
    TooLarge,    // more than the limit
    Unreadable,  // any other failure of open or read
};

// Reads at most limit bytes of the regular file at path. With followLinks
// false a symlink at path is refused without being followed. A FIFO or a
// device is refused without being read, so nothing waits. On failure error
// says why, naming the file.
TSmallFileStatus ReadSmallFile(const std::string &path, std::size_t limit, bool followLinks,
                               std::string &bytes, std::string &error);

// The same for a file already open on fd (a regular file), which path names
// in the error; fd stays open.
TSmallFileStatus ReadOpenSmallFile(int fd, const std::string &path, std::size_t limit, std::string &bytes,
                                   std::string &error);
