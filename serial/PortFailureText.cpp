/*
 * Puts a failed open into words for the user. The kind of failure picks the text; a refused
 * permission adds the group to join, a busy line is looked up among the running processes, and
 * what is left is told by its errno. Lookups that fail themselves shorten the text instead of
 * raising another error.
 */
#include "serial/PortFailureText.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Out of descriptors: the errno by name and the limit the user can raise,
// since the fix is a larger `ulimit -n` (or fewer devices per process).
std::string DescriptorsExhaustedText(int error)
{
    // The caller passes only these two errnos, so whatever is not EMFILE is ENFILE.
    const std::string_view name = error == EMFILE ? "EMFILE" : "ENFILE";
    std::string text = std::system_category().message(error) + " (" + std::string(name) + ")";
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return text;
    const std::string shown = limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
    // EMFILE is this process's own limit, which the user can raise; ENFILE is the whole system's,
    // so no such advice is given there.
    if (error == EMFILE)
        return text + ": this process may hold " + shown
               + " descriptors (ulimit -n); raise the limit or flash fewer devices at once";
    return text + ": the system's table of open files is full; this process may hold " + shown
           + " descriptors (ulimit -n)";
}

// Tells process folders from the other entries of /proc: "4242" is one, "self" and "42a" are not.
bool IsProcessNumber(const std::string &name, int &pid)
{
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return !name.empty() && error == std::errc() && end == name.data() + name.size();
}

// Compares the link's text with device, which must therefore be the resolved node and not a by-id
// link. A folder this user may not read gives an empty iteration, so its process counts as not
// holding the device.
bool HoldsDevice(const fs::path &fdDirectory, const std::string &device)
{
    std::error_code error;
    for (const fs::directory_entry &fd : fs::directory_iterator(fdDirectory, error)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == device && !linkError)
            return true;
    }
    return false;
}

// A process can end between the scan and this read; the name is then empty and the general wording
// stands in.
std::string ProcessName(const fs::path &process)
{
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? std::string("a program") : name;
}

}  // namespace

// Walks the descriptors of every process it may read, so it costs far more than the other lookups;
// PortFailureReason calls it only for a busy line.
std::string PortHolders(const std::string &device, const TDeviceTree &tree)
{
    // /proc shows an open descriptor as a link to the device's own node.
    const std::string node = tree.ResolvedPath(device);
    std::string holders;
    std::error_code error;
    for (const fs::directory_entry &process : fs::directory_iterator(tree.InTree("/proc"), error)) {
        int pid = 0;
        if (!IsProcessNumber(process.path().filename().string(), pid)
            || !HoldsDevice(process.path() / "fd", node))
            continue;
        if (!holders.empty())
            holders += ", ";
        holders += ProcessName(process.path()) + " (pid " + std::to_string(pid) + ")";
    }
    return holders;
}

std::string PortFailureReason(const TPortFailure &failure, const std::string &device, const TDeviceTree &tree)
{
    switch (failure.Error) {
    case TPortError::NotFound: return "not found";
    case TPortError::AccessDenied: return "no permission; " + PermissionHint(DeviceGroupName(tree, device));
    case TPortError::Busy: {
        const std::string holders = PortHolders(device, tree);
        return holders.empty() ? "busy (another program has it open)" : "busy: held by " + holders;
    }
    case TPortError::NotATerminal: return "not a serial line";
    default:
        // Checked before the general errno text, since the system's message alone would not show
        // the limit.
        if (failure.Errno == EMFILE || failure.Errno == ENFILE)
            return DescriptorsExhaustedText(failure.Errno);
        return failure.Errno != 0 ? std::system_category().message(failure.Errno) : "the system refused it";
    }
}

std::string PermissionHint(const std::string &group)
{
    // A device of root's own group has no group to join; serial lines are dialout's.
    const std::string name = group.empty() || group == "root" ? "dialout" : group;
    return "add this user to the group " + name + " (sudo usermod -aG " + name
           + " \"$USER\"), then log in again";
}
