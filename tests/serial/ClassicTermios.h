#pragma once
// A line's speed as other programs read it (stty, terminal programs): the
// speed code of the classic termios through the C library, not termios2.

#include <cstdint>

// The bit/s the speed code of fd's line stands for, in both directions;
// 0 when the code is none of the standard ones (B0 or BOTHER) or the two
// directions differ.
std::uint32_t ClassicSpeed(int fd);
