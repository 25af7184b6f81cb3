#pragma once
// Looks at the receive thread from outside: its CPU time, found by its
// system name in /proc.

#include <chrono>
#include <optional>

// CPU time (user + system) of the thread named TCommThread; none when no
// such thread runs.
std::optional<std::chrono::milliseconds> ReceiveThreadCpuTime();
