#pragma once
// The one way this program opens a line for the device and sets it: the
// window's component and the flasher's headless line both go through here.
//
//   TOpenedLine line;
//   if (OpenDeviceLine("COM1", 9600, line) != TPortError::None)  // or a path
//       report(line.Failure);            // why the open failed
//   // line.Handle: exclusive, locked, raw, reads return at once, 8N1 at
//   // 9600 bit/s, RTS raised; line.FoundAtOpen: the settings to put back.
//   ApplyDeviceSpeed(line.Handle, 57600, line.Settings, line.Failure);
//   WriteDeviceLine(line.Handle, bytes, count, written, line.Failure);  // every byte, or a failure
//
// A setting the line refuses (a pseudo-terminal has no RTS, a driver may
// reject a speed) is recorded in Failure and does not fail the open: the
// line keeps what it had, as the component always did.

#include "serial/DeviceTree.h"
#include "serial/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Runs one platform call; a failure goes to failure with the errno it left.
template <typename Call>
TPortError RecordFailure(TPortFailure &failure, Call call)
{
    errno = 0;
    const TPortError error = call();
    if (error != TPortError::None)
        failure = {error, errno};
    return error;
}

// A write that the line does not take within this time is cut short: the
// window writes on its GUI thread and must not hang on a blocked line.
inline constexpr std::chrono::milliseconds DeviceWriteTimeout{2000};
// The most one read takes from the line: a chunk of the receive path.
inline constexpr std::size_t DeviceChunkSize = 16384;

struct TOpenedLine {
    std::string Device;  // what was opened: the path a COM name led to (none: Unassigned), or the path given
    int Handle = -1;     // the open descriptor; -1 when the open failed
    TSavedLine FoundAtOpen;   // the line's settings (and low-latency mode) before this program's
    bool LowLatency = false;  // the driver's low-latency mode is on
    TLineSettings Settings;   // as last read or written
    TPortFailure Failure;     // the last platform call that failed; none after a clean open
};

// Opens "COMn" (mapped as PortDevicePath maps it) or a device path for this
// program alone, through tree, saves its settings, asks the driver for
// low-latency mode, sets it raw with reads that return at once, 8 data
// bits, no parity, one stop bit at bitsPerSecond, and raises RTS. The
// result is the open's own: None when line.Handle is open.
TPortError OpenDeviceLine(const std::string &device, std::uint32_t bitsPerSecond, TOpenedLine &line,
                          const TDeviceTree &tree = SystemDeviceTree());

// Closes a line of OpenDeviceLine's, for a reopen (a port change) as for a
// hang-up or the end: the line is forgotten by serial/OpenLines.h, its
// terminal settings and low-latency mode go back exactly as they were found
// at open, and the exclusive hold and the lock are released. Handles <= 0
// are ignored.
void CloseDeviceLine(int handle, const TSavedLine &foundAtOpen);

// Switches an open line to bitsPerSecond, 8N1, from its present settings;
// settings holds what the line took. Nothing on a closed line (handle <= 0)
// but the speed kept in settings for the next open.
void ApplyDeviceSpeed(int handle, std::uint32_t bitsPerSecond, TLineSettings &settings,
                      TPortFailure &failure);

// Hands all count bytes to the driver within DeviceWriteTimeout; written is
// what it took. A failure is also recorded in failure.
TPortError WriteDeviceLine(int handle, const void *buffer, std::size_t count, std::size_t &written,
                           TPortFailure &failure);
