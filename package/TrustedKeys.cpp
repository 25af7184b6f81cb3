/*
 * Gathers the public keys of the trust folders, in folder order and then name order. A folder that
 * does not exist is passed over; another failure with a folder or a .pub file becomes an entry in
 * Problems, and loading goes on with the next one. Those entries are more than messages:
 * Required() counts them, so leaving one out could switch the signature check off.
 */
#include "package/TrustedKeys.h"

#include "package/SmallFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>

namespace {

// Lets the unique_ptr below close the folder on each way out of KeyFileNames.
struct TDirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// The .pub names of one folder, sorted; false with error set when the folder
// exists but cannot be read to its end.
bool KeyFileNames(const std::string &folder, std::vector<std::string> &names, bool &exists,
                  std::string &error)
{
    exists = true;
    const std::unique_ptr<DIR, TDirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT) {
            exists = false;
            return true;
        }
        error = "trust folder '" + folder + "' cannot be read: " + std::strerror(errno);
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared before each call because the work in between may set it.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry)
            break;
        const std::string name = entry->d_name;
        // The length test asks for a name before the suffix: "a.pub" is the shortest accepted.
        if (name.size() > 4 && name.front() != '.' && name.ends_with(".pub"))
            names.push_back(name);
    }
    if (errno != 0) {
        error = "trust folder '" + folder + "' cannot be read: " + std::strerror(errno);
        return false;
    }
    // readdir gives names in no fixed order. Sorting keeps the key list the same from run to run.
    std::sort(names.begin(), names.end());
    return true;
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
    for (const std::string &folder : folders) {
        std::vector<std::string> names;
        bool exists = false;
        std::string error;
        // Names found before a folder failed are dropped with it, so none of its keys is loaded.
        if (!KeyFileNames(folder, names, exists, error)) {
            trusted.Problems.push_back(error);
            continue;
        }
        for (const std::string &name : names) {
            const std::string path = folder + "/" + name;
            std::string text;
            // A key an administrator links in from elsewhere is still a key.
            if (ReadSmallFile(path, SignatureFileLimit, true, text, error) != TSmallFileStatus::Read) {
                trusted.Problems.push_back("trusted key: " + error);
                continue;
            }
            auto key = ParsePublicKey(text, error);
            if (!key) {
                trusted.Problems.push_back("trusted key '" + path + "' is " + error);
                continue;
            }
            trusted.Keys.push_back({std::move(*key), path});
        }
    }
    return trusted;
}
