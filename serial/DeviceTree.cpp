/*
 * Maps device paths between the system's names and their places under a root, follows links there,
 * and checks or opens the result. Callers pass system paths; InTree leads into the tree, and
 * ResolvedPath comes back out through SystemPath. With "/" as root, InTree leaves paths unchanged.
 */
#include "serial/DeviceTree.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TDeviceTree::TDeviceTree(fs::path root) : FRoot(root.lexically_normal()) {}

fs::path TDeviceTree::InTree(const std::string &systemPath) const
{
    const fs::path path(systemPath);
    if (!path.is_absolute() || FRoot == "/")
        return path;
    // The leading slash must go, since joining an absolute path would discard FRoot. Under
    // "/tmp/tree", "/dev/ttyS0" becomes "/tmp/tree/dev/ttyS0".
    return FRoot / path.relative_path();
}

std::string TDeviceTree::SystemPath(const fs::path &inTree) const
{
    const fs::path normal = inTree.lexically_normal();
    if (FRoot == "/" || !inTree.is_absolute())
        return normal.string();
    // Compared as text, without touching the disk: "/tmp/other" against "/tmp/tree" gives
    // "../other", so it lies outside and is returned as it is.
    const fs::path relative = normal.lexically_relative(FRoot);
    if (relative.empty() || *relative.begin() == "..")
        return normal.string();
    if (relative == ".")
        return "/";
    return (fs::path("/") / relative).string();
}

std::string TDeviceTree::ResolvedPath(const std::string &systemPath) const
{
    // An absolute link target names a path of the system under the root.
    fs::path path = InTree(systemPath);
    // The bound ends a loop of links. A path that is no link, or is missing, stops at once and is
    // returned.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(path, error))
            break;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        // A relative target starts at the link's directory: "../../ttyUSB0" in /dev/serial/by-id
        // gives /dev/ttyUSB0.
        const fs::path next =
            target.is_absolute() ? InTree(target.string()) : (path.parent_path() / target).lexically_normal();
        // The first link's target counts even when it is gone (a by-id link
        // of an unplugged adapter); a link out of the tree further on (a
        // test's node standing for a pty) ends at the node.
        if (hops > 0 && !fs::exists(fs::symlink_status(next, error)))
            break;
        path = next;
    }
    return SystemPath(path);
}

TPortAccess TDeviceTree::Access(const std::string &systemPath) const
{
    const fs::path path = InTree(systemPath);
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return TPortAccess::MayOpen;
    // faccessat follows links, so a by-id link whose device is gone reports ENOENT, hence Missing.
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return TPortAccess::Missing;
    default: return TPortAccess::NoPermission;
    }
}

TPortError TDeviceTree::Open(const std::string &systemPath, int &handle) const
{
    return PortOpenDevice(InTree(systemPath).string(), handle);
}

const TDeviceTree &SystemDeviceTree()
{
    static const TDeviceTree system;
    return system;
}

std::string DeviceGroupName(const TDeviceTree &tree, const std::string &systemPath)
{
    struct stat info {};
    if (::stat(tree.InTree(systemPath).c_str(), &info) != 0)
        return {};
    // sysconf may answer -1 when there is no fixed limit.
    const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    group entry{};
    group *found = nullptr;
    // An id without a group entry returns 0 with found null.
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}
