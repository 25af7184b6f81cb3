#pragma once
// Whether a place that holds trusted keys is safe to take keys from: owned by
// root or by this user, and not writable by group or others. That holds for
// the trust folder, for every folder above it, and for each key file, as a
// careful SSH server checks the files of its keys: a place anyone else could
// change could hold anyone's key.

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

enum class TTrustFault {
    None,
    Missing,       // nothing is at the path
    Dangling,      // a symbolic link on the way leads nowhere (an unmounted path, say)
    NotAFolder,    // the trust folder is a file, or a part of its path is
    Unreadable,    // the folder cannot be opened or listed
    ForeignOwner,  // owned by a user that is neither root nor this one
    Writable,      // group or others may write to it
    KeyLink,       // a key file is a symbolic link, which is not followed
};

// A place the keys may not be taken from, and why.
struct TTrustRefusal {
    TTrustFault Fault = TTrustFault::None;
    std::string Path;    // the trust folder, a folder above it or the key file at fault
    std::string Reason;  // in words, naming the path, for the command-line tools
};

// The rule for one place, from its lstat or fstat, for user: owned by root
// or user, no group or other write bit. A folder above the trust folder
// (above true) may also be a sticky folder open to all, as /tmp, where only
// an entry's owner (or the folder's: root or user) can rename or remove it.
TTrustFault OwnerAndModeFault(const struct stat &info, uid_t user, bool above);

// Where the folder at path stands: Missing when nothing is there and no link
// on the way dangles; Dangling, NotAFolder or Unreadable; None for a folder,
// with canonical set to its path without links, "." or "..".
TTrustRefusal LocateTrustFolder(const std::string &path, std::string &canonical);

// The owner and mode of every folder above canonical, up to "/": None when
// all are safe, else the first that is not.
TTrustRefusal CheckFoldersAbove(const std::string &canonical, uid_t user);

// A refusal of what ("trust folder", "trusted key", ...) at path for fault;
// info gives the owner and mode to name, detail the system's words.
TTrustRefusal MakeTrustRefusal(TTrustFault fault, const std::string &what, const std::string &path,
                               const struct stat *info = nullptr, const std::string &detail = {});
