#include "sim/LineSpeed.h"

// termios2 lives in the kernel's headers, which clash with <termios.h>: this
// file includes nothing else that pulls in the C library's termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

std::optional<std::uint32_t> ReadLineSpeed(int fd)
{
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(settings.c_ospeed);
}

bool SetLineSpeed(int fd, std::uint32_t bitsPerSecond)
{
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = bitsPerSecond;
    settings.c_ospeed = bitsPerSecond;
    return ioctl(fd, TCSETS2, &settings) == 0;
}
