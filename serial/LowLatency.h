#pragma once
// The driver's low-latency mode. A USB adapter such as an FTDI holds the
// bytes it received until its latency timer runs out (16 ms by default)
// unless the port is in low-latency mode; with an answer of a few bytes per
// request that wait is most of an update's time. The mode is asked for at
// open through TIOCGSERIAL/TIOCSSERIAL (ASYNC_LOW_LATENCY, which the user who
// may open the port may set) and put back as it was found when the line is
// let go. A driver without it (a pseudo-terminal, most UARTs' drivers take
// it and ignore it) is no error.

#include <linux/serial.h>

// The two ioctls, the one way this layer reaches the driver's serial_struct,
// so that a test can stand in for an adapter's driver. Each returns 0, or -1
// with errno set, as ioctl() does.
class TSerialIoctl {
public:
    virtual ~TSerialIoctl() = default;
    virtual int GetSerial(int handle, serial_struct &serial) const;
    virtual int SetSerial(int handle, const serial_struct &serial) const;
};

// The one in use: the system's, or a test's (null puts the system's back).
const TSerialIoctl &SerialIoctl();
void UseSerialIoctl(const TSerialIoctl *ioctl);

enum class TLowLatency : unsigned char {
    Unsupported,  // the driver has no serial flags: nothing was changed
    WasOn,        // it was on already: nothing to put back
    TurnedOn,     // this program turned it on: to be turned off at let-go
    Refused,      // the driver has the flags but would not set this one
};

// Asks the driver for low-latency mode on the open line.
TLowLatency PortSetLowLatency(int handle);
// Puts the mode back as PortSetLowLatency found it: off after TurnedOn. A
// device that has gone away makes the call fail, which is ignored.
void PortRestoreLowLatency(int handle, TLowLatency found);
