#pragma once
// Line speed in bit/s through termios2, so non-standard speeds (BOTHER) read
// and set exactly. On a pty master the termios ioctls act on the slave side,
// which is where the tool sets its speed.

#include <cstdint>
#include <optional>

std::optional<std::uint32_t> ReadLineSpeed(int fd);
bool SetLineSpeed(int fd, std::uint32_t bitsPerSecond);
