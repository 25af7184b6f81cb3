// termios2 only here: <asm/termbits.h> does not mix with <termios.h>.
#include "MasterTermios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

// When the ioctl fails, the view comes back with its defaults and Ok false, so check Ok before
// trusting any zero or false in it.
TMasterView ReadMasterView(int master)
{
    TMasterView view;
    termios2 line{};
    if (ioctl(master, TCGETS2, &line) != 0)
        return view;
    view.Ok = true;
    view.OutputSpeed = line.c_ospeed;
    view.InputSpeed = line.c_ispeed;
    // The character size is a multi-bit field, so its masked value is compared whole; CS8 lands in
    // the default.
    switch (line.c_cflag & CSIZE) {
    case CS5: view.DataBits = 5; break;
    case CS6: view.DataBits = 6; break;
    case CS7: view.DataBits = 7; break;
    default: view.DataBits = 8; break;
    }
    view.Parity = (line.c_cflag & PARENB) != 0;
    view.TwoStopBits = (line.c_cflag & CSTOPB) != 0;
    view.HardwareFlow = (line.c_cflag & CRTSCTS) != 0;
    view.ModemLinesIgnored = (line.c_cflag & CLOCAL) != 0;
    view.ReceiverOn = (line.c_cflag & CREAD) != 0;
    view.Echo = (line.c_lflag & ECHO) != 0;
    view.Canonical = (line.c_lflag & ICANON) != 0;
    view.Signals = (line.c_lflag & ISIG) != 0;
    view.Extended = (line.c_lflag & IEXTEN) != 0;
    view.SoftwareFlow = (line.c_iflag & (IXON | IXOFF)) != 0;
    view.InputTranslation = (line.c_iflag & (ICRNL | INLCR | IGNCR)) != 0;
    view.OutputProcessing = (line.c_oflag & OPOST) != 0;
    view.MinChars = line.c_cc[VMIN];
    view.Timeout = line.c_cc[VTIME];
    return view;
}

bool SpoilLine(int master, bool hardwareFlow)
{
    termios2 line{};
    if (ioctl(master, TCGETS2, &line) != 0)
        return false;
    // Size and speed are multi-bit fields and must be emptied first: CS7 ORed onto CS8 would still
    // read as CS8. Clearing CRTSCTS lets a false hardwareFlow switch it off.
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CBAUD | CRTSCTS | CLOCAL);
    // BOTHER makes the kernel take the speed from c_ospeed and c_ispeed instead of a coded
    // constant.
    line.c_cflag |= CS7 | PARENB | CSTOPB | BOTHER | (hardwareFlow ? CRTSCTS : 0);
    line.c_ospeed = line.c_ispeed = 4800;
    line.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    line.c_iflag |= IXON | IXOFF | ICRNL;
    line.c_oflag |= OPOST;
    line.c_cc[VMIN] = 1;
    // VTIME counts tenths of a second, so 5 is half a second; it and VMIN take effect once
    // canonical mode is off.
    line.c_cc[VTIME] = 5;
    return ioctl(master, TCSETS2, &line) == 0;
}
