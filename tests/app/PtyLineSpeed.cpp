#include "tests/app/PtyLineSpeed.h"

// termios2 carries any speed as a number; <asm/termbits.h> cannot be mixed
// with <termios.h>, so this file uses the kernel's types alone.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

PseudoTerminal::PseudoTerminal()
{
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0)
        return;
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
        close(FMaster);
        FMaster = -1;
        return;
    }
    FSlavePath = QString::fromLocal8Bit(ptsname(FMaster));
}

PseudoTerminal::~PseudoTerminal()
{
    if (FMaster >= 0)
        close(FMaster);
}

std::uint32_t PseudoTerminal::LineSpeed() const
{
    // Termios requests on the master act on the slave it is linked to.
    struct termios2 settings {};
    if (ioctl(FMaster, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}
