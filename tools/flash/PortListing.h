#pragma once
// The serial devices present, for --list-ports, read from sysfs and /dev
// without opening any of them: ttyS* only where sysfs shows a UART behind
// the name (most machines have many ttyS names and few UARTs), ttyUSB* and
// ttyACM*, and the /dev/serial/by-id links with their targets. Every path is
// looked up under a root directory, "/" on a real system, a fake tree in tests.

#include "serial/PortFailureText.h"  // PermissionHint

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum class TPortKind { Uart, UsbSerial, UsbModem, ById };

enum class TPortAccess {
    MayOpen,       // this user may read and write it
    NoPermission,  // it is there, but not for this user
    Missing,       // nothing there (a by-id link whose device is gone)
};

struct TListedPort {
    TPortKind Kind = TPortKind::Uart;
    std::string Path;    // as the system names it, e.g. "/dev/ttyUSB0"
    std::string Target;  // ById: the device the link leads to, e.g. "/dev/ttyUSB0"
    TPortAccess Access = TPortAccess::Missing;
    std::string Group;  // the device's group when known, for the permission hint
};

// Whether this user (its effective ids, as open() checks them) may read and
// write the device. Asks access rights only; the device is not opened.
TPortAccess UserAccess(const std::filesystem::path &device);

using TAccessCheck = std::function<TPortAccess(const std::filesystem::path &)>;

// UARTs, USB serial adapters and USB modems in the order of their numbers,
// then the by-id links by name.
std::vector<TListedPort> ListSerialPorts(const std::filesystem::path &root,
                                         const TAccessCheck &access = UserAccess);

// One line of the listing, e.g.
//   /dev/ttyUSB0 (USB serial): may open
//   /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 -> /dev/ttyUSB0: no permission; ...
std::string PortListLine(const TListedPort &port);

// The name of the device's group; empty when it cannot be had.
std::string DeviceGroupName(const std::filesystem::path &device);
