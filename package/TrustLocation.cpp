#include "package/TrustLocation.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct TFreeDeleter {
    void operator()(char *text) const { std::free(text); }
};

std::string OctalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// True when a symbolic link on the way to path, or at it, leads nowhere:
// the first part of the path that lstat cannot find is then behind a link
// whose target is missing, not simply absent.
bool LinkOnTheWayDangles(const std::string &path)
{
    std::string prefix;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t next = path.find('/', at);
        const std::size_t end = next == std::string::npos ? path.size() : next;
        prefix = path.substr(0, end);
        at = end + 1;
        if (prefix.empty() || prefix.back() == '/')
            continue;
        struct stat link {};
        if (::lstat(prefix.c_str(), &link) != 0)
            return false;  // absent here, with every part before it found
        struct stat target {};
        if (S_ISLNK(link.st_mode) && ::stat(prefix.c_str(), &target) != 0 && errno == ENOENT)
            return true;
    }
    return false;
}

}  // namespace

TTrustFault OwnerAndModeFault(const struct stat &info, uid_t user, bool above)
{
    if (info.st_uid != 0 && info.st_uid != user)
        return TTrustFault::ForeignOwner;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return TTrustFault::None;
    if (above && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX))
        return TTrustFault::None;
    return TTrustFault::Writable;
}

TTrustRefusal MakeTrustRefusal(TTrustFault fault, const std::string &what, const std::string &path,
                               const struct stat *info, const std::string &detail)
{
    const std::string name = what + " '" + path + "'";
    std::string reason;
    switch (fault) {
    case TTrustFault::None: break;
    case TTrustFault::Missing: reason = name + " does not exist"; break;
    case TTrustFault::Dangling:
        reason = name + " is reached through a symbolic link that leads nowhere";
        break;
    case TTrustFault::NotAFolder: reason = name + " is not a folder"; break;
    case TTrustFault::Unreadable: reason = name + " cannot be read: " + detail; break;
    case TTrustFault::ForeignOwner:
        reason = name + " is owned by uid " + (info ? std::to_string(info->st_uid) : std::string("?"))
                 + ", neither root nor this user";
        break;
    case TTrustFault::Writable:
        reason =
            name + " is writable by group or others (mode " + (info ? OctalMode(info->st_mode) : "?") + ")";
        break;
    case TTrustFault::KeyLink: reason = name + " is a symbolic link, which is not followed"; break;
    }
    return {fault, path, reason};
}

TTrustRefusal LocateTrustFolder(const std::string &path, std::string &canonical)
{
    const std::string what = "trust folder";
    canonical.clear();
    struct stat info {};
    if (path.empty())
        return MakeTrustRefusal(TTrustFault::Missing, what, path);
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return MakeTrustRefusal(LinkOnTheWayDangles(path) ? TTrustFault::Dangling : TTrustFault::Missing,
                                    what, path);
        if (error == ENOTDIR)
            return MakeTrustRefusal(TTrustFault::NotAFolder, what, path);
        return MakeTrustRefusal(TTrustFault::Unreadable, what, path, nullptr, std::strerror(error));
    }
    if (!S_ISDIR(info.st_mode))
        return MakeTrustRefusal(TTrustFault::NotAFolder, what, path);
    const std::unique_ptr<char, TFreeDeleter> real(::realpath(path.c_str(), nullptr));
    if (!real)
        return MakeTrustRefusal(TTrustFault::Unreadable, what, path, nullptr, std::strerror(errno));
    canonical = real.get();
    return {};
}

TTrustRefusal CheckFoldersAbove(const std::string &canonical, uid_t user)
{
    std::string folder = canonical;
    while (folder.size() > 1) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0)
            return MakeTrustRefusal(TTrustFault::Unreadable, "folder above a trust folder", folder, nullptr,
                                    std::strerror(errno));
        const TTrustFault fault = OwnerAndModeFault(info, user, true);
        if (fault != TTrustFault::None)
            return MakeTrustRefusal(fault, "folder above a trust folder", folder, &info);
    }
    return {};
}
