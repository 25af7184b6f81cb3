#pragma once
// Where the serial devices are looked up, and how this user reaches them:
// the system's own /dev, /sys and /proc, or a fake tree in tests. Paths are
// given as the system names them ("/dev/ttyUSB0") and taken under Root().
// Open and Access are the seam: a test tree answers "no permission" or
// "busy" for a device although the tests run as root.

#include "serial/SerialPort.h"

#include <cstdint>
#include <filesystem>
#include <string>

enum class TPortAccess : std::uint8_t {
    MayOpen,       // this user may read and write it
    NoPermission,  // it is there, but not for this user
    Missing,       // nothing there (a by-id link whose device is gone)
};

class TDeviceTree {
public:
    explicit TDeviceTree(std::filesystem::path root = "/");
    virtual ~TDeviceTree() = default;

    const std::filesystem::path &Root() const { return FRoot; }
    // "/dev/ttyUSB0" -> Root()/dev/ttyUSB0; a relative path stays as it is.
    std::filesystem::path InTree(const std::string &systemPath) const;
    // Root()/dev/ttyUSB0 -> "/dev/ttyUSB0"; a path outside Root() stays as it is.
    std::string SystemPath(const std::filesystem::path &inTree) const;
    // The device a path leads to, links followed within the tree while
    // their targets are there, as the system names it
    // ("/dev/serial/by-id/usb-…" -> "/dev/ttyUSB0").
    std::string ResolvedPath(const std::string &systemPath) const;

    // Whether this user (its effective ids, as open() checks them) may read
    // and write the device. Asks access rights only; nothing is opened.
    virtual TPortAccess Access(const std::string &systemPath) const;
    // Opens the device as PortOpenDevice does: exclusively, for this program.
    // Errno is left as the failing call left it.
    virtual TPortError Open(const std::string &systemPath, int &handle) const;

private:
    std::filesystem::path FRoot;
};

// The real system: "/" and the real checks.
const TDeviceTree &SystemDeviceTree();

// The name of the device's group; empty when it cannot be had.
std::string DeviceGroupName(const TDeviceTree &tree, const std::string &systemPath);
