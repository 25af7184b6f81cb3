// <termios.h> only here: <asm/termbits.h> does not mix with it.
#include "ClassicTermios.h"

#include <termios.h>

namespace {

std::uint32_t BitsPerSecond(speed_t code)
{
    switch (code) {
    case B110: return 110;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

}  // namespace

std::uint32_t ClassicSpeed(int fd)
{
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        return 0;
    const speed_t output = ::cfgetospeed(&line);
    const speed_t input = ::cfgetispeed(&line);
    // An input code of 0 means "as the output".
    if (input != 0 && input != output)
        return 0;
    return BitsPerSecond(output);
}
