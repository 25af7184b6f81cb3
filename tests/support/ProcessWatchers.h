#pragma once
// The file-system watchers of this process: each is an inotify descriptor.
// A shown file dialog watches its folder; tests count them to prove that no
// watcher lives while no dialog is shown.

#include <filesystem>
#include <system_error>

inline int InotifyDescriptors()
{
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}
