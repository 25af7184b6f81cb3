#pragma once
// What an operator reads when a serial line would not open: the reason in
// words, the same for the window's stderr line and the flasher's message.

#include "serial/SerialPort.h"

#include <string>

// "not found", "busy (another program has it open)", "not a serial line",
// "no permission; " + permissionHint, the system's text for errno; out of
// descriptors (EMFILE, ENFILE) also the errno's name and the `ulimit -n` limit.
std::string PortFailureReason(const TPortFailure &failure, const std::string &permissionHint);

// The hint for a device of group (empty or root: dialout, the serial lines' group).
std::string PermissionHint(const std::string &group);
