#include "serial/PortFailureText.h"

#include <cerrno>
#include <string_view>
#include <sys/resource.h>
#include <system_error>

namespace {

// Out of descriptors: the errno by name and the limit the user can raise,
// since the fix is a larger `ulimit -n` (or fewer devices per process).
std::string DescriptorsExhaustedText(int error)
{
    const std::string_view name = error == EMFILE ? "EMFILE" : "ENFILE";
    std::string text = std::system_category().message(error) + " (" + std::string(name) + ")";
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return text;
    const std::string shown = limit.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(limit.rlim_cur);
    if (error == EMFILE)
        return text + ": this process may hold " + shown
               + " descriptors (ulimit -n); raise the limit or flash fewer devices at once";
    return text + ": the system's table of open files is full; this process may hold " + shown
           + " descriptors (ulimit -n)";
}

}  // namespace

std::string PortFailureReason(const TPortFailure &failure, const std::string &permissionHint)
{
    switch (failure.Error) {
    case TPortError::NotFound: return "not found";
    case TPortError::AccessDenied: return "no permission; " + permissionHint;
    case TPortError::Busy: return "busy (another program has it open)";
    case TPortError::NotATerminal: return "not a serial line";
    default:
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
