#pragma once
// The serial devices present, read from sysfs and /dev without opening any
// of them: ttyS* only where sysfs shows a UART behind the name (most machines
// have many ttyS names and few UARTs), ttyUSB* and ttyACM*, and the
// /dev/serial/by-id links with their targets. The one listing behind
// korvana-flash --list-ports and the window's choice of a device.

#include "serial/DeviceTree.h"

#include <string>
#include <vector>

enum class TPortKind : std::uint8_t { Uart, UsbSerial, UsbModem, ById };

struct TListedPort {
    TPortKind Kind = TPortKind::Uart;
    std::string Path;         // as the system names it, e.g. "/dev/ttyUSB0"
    std::string Target;       // ById: the device the link leads to, e.g. "/dev/ttyUSB0"
    std::string ById;         // a device: the first by-id link that leads to it; ById: Path
    std::string Driver;       // the kernel driver, e.g. "ftdi_sio", "cdc_acm", "serial8250"; empty if unknown
    std::string UsbId;        // "0403:6001" for a USB device; empty otherwise
    int LatencyTimerMs = -1;  // an FTDI adapter's latency_timer; -1 where there is none
    TPortAccess Access = TPortAccess::Missing;
    std::string Group;  // the device's group when known, for the permission hint
};

// UARTs, USB serial adapters and USB modems in the order of their numbers,
// then the by-id links by name. A by-id row carries its target's driver,
// USB id and latency timer.
std::vector<TListedPort> ListSerialPorts(const TDeviceTree &tree = SystemDeviceTree());

// What is wrong with a path typed for a COM name, before anything opens it
// (an open would toggle a real line's control lines): NotFound when nothing
// is there, NotATerminal when it is no serial line, None otherwise. A serial
// line is a device the listing found, a terminal device of the kernel's
// (its /sys/dev/char entry is of the tty subsystem) or a pseudo-terminal.
TPortError TypedDeviceProblem(const TDeviceTree &tree, const std::string &path,
                              const std::vector<TListedPort> &listed);

// The kind in words: "UART", "USB serial", "USB modem", "by-id link".
std::string PortKindText(TPortKind kind);

// An FTDI adapter's latency_timer in ms for a device ("/dev/ttyUSB0" or a
// link to it); -1 where sysfs shows none.
int LatencyTimerMs(const TDeviceTree &tree, const std::string &device);
