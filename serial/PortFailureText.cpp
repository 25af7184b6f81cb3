#include "serial/PortFailureText.h"

#include <system_error>

std::string PortFailureReason(const TPortFailure &failure, const std::string &permissionHint)
{
    switch (failure.Error) {
    case TPortError::NotFound: return "not found";
    case TPortError::AccessDenied: return "no permission; " + permissionHint;
    case TPortError::Busy: return "busy (another program has it open)";
    case TPortError::NotATerminal: return "not a serial line";
    default:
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
