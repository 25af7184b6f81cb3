// Line settings through the kernel's termios2 (TCGETS2/TCSETS2), which takes
// any speed in bit/s (BOTHER), the non-standard ones of the speed table too;
// the standard ones are set by their own codes.
// <asm/termbits.h> and <termios.h> define the same names differently, so this
// file alone talks termios2 and includes nothing of <termios.h>.

#include "serial/SerialPort.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

static_assert(sizeof(termios2) <= sizeof(TSavedLine::Settings), "TSavedLine cannot hold a termios2");

namespace {

TPortError GetLine(int handle, termios2 &line)
{
    if (handle <= 0)
        return TPortError::InvalidArgument;
    return ::ioctl(handle, TCGETS2, &line) == 0 ? TPortError::None : PortErrorFromErrno(errno);
}

TPortError SetLine(int handle, const termios2 &line)
{
    // Applied at once; output still queued is not waited for.
    return ::ioctl(handle, TCSETS2, &line) == 0 ? TPortError::None : PortErrorFromErrno(errno);
}

// Bytes pass unchanged: no echo, no CR/LF translation, no signal characters,
// no software flow control. Hardware flow control (CRTSCTS) is not touched.
void SetRawMode(termios2 &line)
{
    line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON
                                           | IXOFF | IXANY | IUCLC | IMAXBEL);
    line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // Modem status lines do not gate the line, and the receiver is on.
    line.c_cflag |= CLOCAL | CREAD;
}

// A read returns at once with what is queued, also when that is nothing.
void SetReadTiming(termios2 &line)
{
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
}

bool SetCharacterFormat(termios2 &line, std::uint8_t byteSize, TParity parity, TStopBits stopBits)
{
    tcflag_t size = 0;
    switch (byteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
    }
    tcflag_t flags = size;
    switch (parity) {
    case TParity::None: break;
    case TParity::Odd: flags |= PARENB | PARODD; break;
    case TParity::Even: flags |= PARENB; break;
    case TParity::Mark: flags |= PARENB | CMSPAR | PARODD; break;
    case TParity::Space: flags |= PARENB | CMSPAR; break;
    default: return false;
    }
    switch (stopBits) {
    case TStopBits::One: break;
    case TStopBits::Two: flags |= CSTOPB; break;
    default: return false;
    }
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    line.c_cflag |= flags;
    return true;
}

struct TSpeedCode {
    std::uint32_t BitsPerSecond;
    tcflag_t Code;
};

// The speeds with a code of their own. Other programs (stty, a terminal
// program) read a line's speed from this code, so a line at one of these
// speeds carries it; BOTHER would read as no speed at all to them.
constexpr TSpeedCode StandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

tcflag_t SpeedCode(std::uint32_t baudRate)
{
    for (const TSpeedCode &speed : StandardSpeeds)
        if (speed.BitsPerSecond == baudRate)
            return speed.Code;
    return BOTHER;  // any other speed, in c_ospeed and c_ispeed
}

// The speed in bit/s for both directions, whatever its value: by its code
// where it has one, else through termios2's BOTHER.
bool SetSpeed(termios2 &line, std::uint32_t baudRate)
{
    if (baudRate == 0)  // B0 would drop the modem lines: not a speed
        return false;
    const tcflag_t code = SpeedCode(baudRate);
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= code | (code << IBSHIFT);
    line.c_ospeed = baudRate;
    line.c_ispeed = baudRate;
    return true;
}

bool SetFlowControl(termios2 &line, TFlowControl flow)
{
    line.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    switch (flow) {
    case TFlowControl::None: return true;
    case TFlowControl::Hardware: line.c_cflag |= CRTSCTS; return true;
    case TFlowControl::XonXoff: line.c_iflag |= IXON | IXOFF; return true;
    }
    return false;
}

TLineSettings ReadSettings(const termios2 &line)
{
    TLineSettings settings;
    // The kernel keeps the speed in bit/s here also for the standard codes.
    settings.BaudRate = line.c_ospeed;
    switch (line.c_cflag & CSIZE) {
    case CS5: settings.ByteSize = 5; break;
    case CS6: settings.ByteSize = 6; break;
    case CS7: settings.ByteSize = 7; break;
    default: settings.ByteSize = 8; break;
    }
    if ((line.c_cflag & PARENB) == 0)
        settings.Parity = TParity::None;
    else if ((line.c_cflag & CMSPAR) != 0)
        settings.Parity = (line.c_cflag & PARODD) != 0 ? TParity::Mark : TParity::Space;
    else
        settings.Parity = (line.c_cflag & PARODD) != 0 ? TParity::Odd : TParity::Even;
    settings.StopBits = (line.c_cflag & CSTOPB) != 0 ? TStopBits::Two : TStopBits::One;
    if ((line.c_cflag & CRTSCTS) != 0)
        settings.FlowControl = TFlowControl::Hardware;
    else if ((line.c_iflag & (IXON | IXOFF)) != 0)
        settings.FlowControl = TFlowControl::XonXoff;
    else
        settings.FlowControl = TFlowControl::None;
    return settings;
}

}  // namespace

TPortError PortPrepareLine(int handle)
{
    termios2 line{};
    if (const TPortError error = GetLine(handle, line); error != TPortError::None)
        return error;
    SetRawMode(line);
    SetReadTiming(line);
    return SetLine(handle, line);
}

TPortError PortReadLineSettings(int handle, TLineSettings &settings)
{
    termios2 line{};
    if (const TPortError error = GetLine(handle, line); error != TPortError::None)
        return error;
    settings = ReadSettings(line);
    return TPortError::None;
}

TPortError PortApplyLineSettings(int handle, TLineSettings &settings)
{
    termios2 line{};
    if (const TPortError error = GetLine(handle, line); error != TPortError::None)
        return error;
    if (!SetCharacterFormat(line, settings.ByteSize, settings.Parity, settings.StopBits)
        || !SetSpeed(line, settings.BaudRate) || !SetFlowControl(line, settings.FlowControl))
        return TPortError::InvalidArgument;
    if (const TPortError error = SetLine(handle, line); error != TPortError::None)
        return error;
    // The driver may round or refuse parts; report what it holds now.
    return PortReadLineSettings(handle, settings);
}

TPortError PortSaveLine(int handle, TSavedLine &saved)
{
    saved = TSavedLine{};
    termios2 line{};
    if (const TPortError error = GetLine(handle, line); error != TPortError::None)
        return error;
    std::memcpy(saved.Settings.data(), &line, sizeof line);
    saved.Valid = true;
    return TPortError::None;
}

TPortError PortRestoreLine(int handle, const TSavedLine &saved)
{
    if (!saved.Valid || handle <= 0)
        return TPortError::InvalidArgument;
    termios2 line{};
    std::memcpy(&line, saved.Settings.data(), sizeof line);
    return SetLine(handle, line);
}
