/*
 * Finds the serial ports of a machine and describes them from what sysfs and /dev show. Listing
 * takes two passes in a fixed order: the first adds a row for each usable tty, the second adds the
 * by-id links and writes each device's first link back into the row made by the first. A path
 * typed by the user is checked against such a list, then against the kernel's device numbers.
 * System paths are looked up through the TDeviceTree, which decides where /sys and /dev lie. What
 * cannot be read becomes an empty field, -1 or a skipped entry.
 */
#include "serial/SerialDevices.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A tty name split into kind and number, so that ports can be sorted by number and not by text.
struct TTtyName {
    TPortKind Kind;
    unsigned Number;
};

struct TNamePrefix {
    std::string_view Prefix;
    TPortKind Kind;
};

// No prefix here begins another, so their order is free. A longer name such as "ttySAC" would have
// to stand before "ttyS", because ParseTtyName gives up at the first prefix that fits when no
// number follows it.
constexpr TNamePrefix TtyPrefixes[] = {
    {"ttyUSB", TPortKind::UsbSerial},
    {"ttyACM", TPortKind::UsbModem},
    {"ttyS", TPortKind::Uart},
};

// "ttyS0", "ttyUSB12", "ttyACM3"; not "ttySAC0" or "ttyS".
std::optional<TTtyName> ParseTtyName(std::string_view name)
{
    for (const TNamePrefix &prefix : TtyPrefixes) {
        if (name.substr(0, prefix.Prefix.size()) != prefix.Prefix)
            continue;
        const std::string_view digits = name.substr(prefix.Prefix.size());
        unsigned number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // All that follows the prefix must be digits: "ttySAC0" leaves "AC0", which is no number,
        // and "ttyS1x" stops before its end. A number too large for unsigned is refused too.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return TTtyName{prefix.Kind, number};
    }
    return std::nullopt;
}

// Gives nothing for a file that is missing, unreadable or empty. A file holding just a line break
// gives an empty string, which ParseNumber then refuses.
std::optional<std::string> ReadFirstLine(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<unsigned long> ParseNumber(std::string_view text, int base)
{
    // from_chars does not take a "0x" prefix, so it is cut off first: "0x3F8" is read as 3F8,
    // which is 1016. A bare "0x" leaves an empty text and gives nothing.
    if (base == 16 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X"))
        text.remove_prefix(2);
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The serial driver makes a ttyS name for every port it might have; a UART is
// there when the name has a device and the driver found a known UART type
// (0 is "unknown": nothing answered), or, where no type is shown, an I/O port.
bool SysfsShowsUart(const fs::path &ttyDirectory)
{
    std::error_code error;
    if (!fs::exists(ttyDirectory / "device", error))
        return false;
    // Once a type can be read it decides alone, and the I/O port is not asked: "4" means a UART,
    // while "0" or a text that is no number means none.
    if (const auto type = ReadFirstLine(ttyDirectory / "type")) {
        const auto value = ParseNumber(*type, 10);
        return value && *value != 0;
    }
    if (const auto port = ReadFirstLine(ttyDirectory / "port")) {
        const auto value = ParseNumber(*port, 16);
        return value && *value != 0;
    }
    return false;
}

// What sysfs tells of the device behind /sys/class/tty/NAME.
struct TSysfsFacts {
    std::string Driver;
    std::string UsbId;
    // -1 means that the device shows no usable timer value; 0 would be a value read.
    int LatencyTimerMs = -1;
};

// The USB device holds idVendor and idProduct a level or two above the tty's
// device (the interface, for ttyUSB the usb-serial port between).
std::string UsbIdAbove(const fs::path &device, const fs::path &sysRoot)
{
    std::error_code error;
    // The "device" entry is a link. Its real path is needed, since the parents of the link itself
    // lead up through /sys/class/tty and not through the hardware.
    fs::path at = fs::canonical(device, error);
    if (error)
        return {};
    // Looks at the device itself and at most three folders above it. The nearest folder with both
    // files wins, so a device is found before the hub it is plugged into, which has an idVendor of
    // its own.
    for (int level = 0; level < 4 && at.has_relative_path(); ++level, at = at.parent_path()) {
        const fs::path relative = at.lexically_relative(sysRoot);
        // Stops the climb outside sysfs. If sysRoot is empty because its own lookup failed, the
        // relative path is empty too and the search ends at once.
        if (relative.empty() || *relative.begin() == "..")
            break;
        const auto vendor = ReadFirstLine(at / "idVendor");
        const auto product = ReadFirstLine(at / "idProduct");
        // Both numbers must come from the same folder; "0403" and "6001" give "0403:6001".
        if (vendor && product)
            return *vendor + ":" + *product;
    }
    return {};
}

// Since Linux 6.5 a UART's tty hangs below devices of the serial core's own
// bus, "serial-base" (a port below a controller, with the drivers "port" and
// "ctrl"); the UART's driver is the one above them.
fs::path UartDeviceOf(const fs::path &device, const fs::path &sysRoot)
{
    std::error_code error;
    fs::path at = fs::canonical(device, error);
    // Falls back to the path as given, so the caller can still try its driver link.
    if (error)
        return device;
    // Goes up one folder for each serial-base device: from the port to the controller, then to the
    // UART's device, where the subsystem differs and the loop ends. On older kernels and for USB
    // ports it ends at the first test, at the device itself.
    for (int level = 0; level < 4; ++level) {
        std::error_code linkError;
        if (fs::read_symlink(at / "subsystem", linkError).filename() != "serial-base" || linkError)
            break;
        const fs::path parent = at.parent_path();
        const fs::path relative = parent.lexically_relative(sysRoot);
        // "." means that the parent is the sysfs root itself, which is no device, so the climb
        // stops below it.
        if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
            break;
        at = parent;
    }
    return at;
}

TSysfsFacts SysfsFactsOf(const TDeviceTree &tree, const std::string &ttyName)
{
    TSysfsFacts facts;
    const fs::path device = tree.InTree("/sys/class/tty/" + ttyName + "/device");
    std::error_code error;
    std::error_code sysError;
    // Made canonical because it is compared with canonical device paths; a link in the tree's own
    // root would otherwise make them look as if they lay outside sysfs.
    const fs::path sysRoot = fs::canonical(tree.InTree("/sys"), sysError);
    // The driver entry is a link to the driver's folder, and the last part of its target is the
    // driver's name.
    const fs::path driver = fs::read_symlink(UartDeviceOf(device, sysRoot) / "driver", error);
    if (!error)
        facts.Driver = driver.filename().string();
    if (const auto latency = ReadFirstLine(device / "latency_timer"))
        if (const auto value = ParseNumber(*latency, 10); value && *value <= 255)
            facts.LatencyTimerMs = static_cast<int>(*value);
    facts.UsbId = UsbIdAbove(device, sysRoot);
    return facts;
}

// path is the name the row goes by, device the node behind it. They are equal for a tty row; for a
// by-id row path is the link, and the node goes into Target.
TListedPort Listed(const TDeviceTree &tree, TPortKind kind, const std::string &path,
                   const std::string &device)
{
    TListedPort port;
    port.Kind = kind;
    port.Path = path;
    if (kind == TPortKind::ById) {
        port.Target = device;
        port.ById = path;
    }
    // Sysfs knows a tty by its bare name, so "/dev/ttyUSB0" is looked up as "ttyUSB0".
    const TSysfsFacts facts = SysfsFactsOf(tree, fs::path(device).filename().string());
    port.Driver = facts.Driver;
    port.UsbId = facts.UsbId;
    port.LatencyTimerMs = facts.LatencyTimerMs;
    port.Access = tree.Access(device);
    port.Group = DeviceGroupName(tree, device);
    return port;
}

void AddTtyPorts(const TDeviceTree &tree, std::vector<TListedPort> &ports)
{
    struct TFound {
        TTtyName Name;
        std::string FileName;
    };
    std::vector<TFound> found;
    std::error_code error;
    // A folder that cannot be opened sets error and gives an empty loop, so the list then has no
    // tty rows.
    for (const fs::directory_entry &entry : fs::directory_iterator(tree.InTree("/sys/class/tty"), error)) {
        const std::string fileName = entry.path().filename().string();
        const auto name = ParseTtyName(fileName);
        if (!name)
            continue;
        // Only ttyS names need this test, as the serial driver also makes them for ports without
        // hardware.
        if (name->Kind == TPortKind::Uart && !SysfsShowsUart(entry.path()))
            continue;
        std::error_code nodeError;
        if (!fs::exists(tree.InTree("/dev/" + fileName), nodeError))
            continue;  // not (yet) made by udev: nothing to open
        found.push_back({*name, fileName});
    }
    // A folder is read in no set order, so the rows are sorted by kind and then by number, which
    // puts ttyUSB2 before ttyUSB10; sorted as text they would be the other way round.
    std::sort(found.begin(), found.end(), [](const TFound &a, const TFound &b) {
        if (a.Name.Kind != b.Name.Kind)
            return a.Name.Kind < b.Name.Kind;
        return a.Name.Number < b.Name.Number;
    });
    for (const TFound &f : found)
        ports.push_back(Listed(tree, f.Name.Kind, "/dev/" + f.FileName, "/dev/" + f.FileName));
}

void AddByIdLinks(const TDeviceTree &tree, std::vector<TListedPort> &ports)
{
    std::vector<std::string> links;
    std::error_code error;
    // The folder may be absent, for instance when no device has such a link; the loop is empty
    // then.
    for (const fs::directory_entry &entry : fs::directory_iterator(tree.InTree("/dev/serial/by-id"), error)) {
        std::error_code linkError;
        if (entry.is_symlink(linkError))
            links.push_back("/dev/serial/by-id/" + entry.path().filename().string());
    }
    // Sorting makes "first link" mean the first by name, so a device with several links gets the
    // same one in its row each time.
    std::sort(links.begin(), links.end());
    for (const std::string &link : links) {
        TListedPort port = Listed(tree, TPortKind::ById, link, tree.ResolvedPath(link));
        // The device's own row names its first link.
        for (TListedPort &device : ports)
            if (device.Kind != TPortKind::ById && device.Path == port.Target && device.ById.empty())
                device.ById = link;
        // Added after the search above, because push_back may move the vector's elements and so
        // must not run while the loop holds references to them.
        ports.push_back(std::move(port));
    }
}

}  // namespace

std::vector<TListedPort> ListSerialPorts(const TDeviceTree &tree)
{
    std::vector<TListedPort> ports;
    AddTtyPorts(tree, ports);
    AddByIdLinks(tree, ports);
    return ports;
}

namespace {

// Unix 98 pseudo-terminal slaves (/dev/pts/N): majors 136 to 143.
constexpr unsigned FirstPtySlaveMajor = 136;
constexpr unsigned LastPtySlaveMajor = 143;

bool IsTerminalDevice(const TDeviceTree &tree, const std::filesystem::path &node)
{
    struct stat status {};
    // stat follows links, so a by-id path is judged by the device it leads to. Files, folders and
    // sockets are ruled out here.
    if (::stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned majorNumber = major(status.st_rdev);
    // Pseudo-terminals are accepted by their major number alone, without asking sysfs.
    if (majorNumber >= FirstPtySlaveMajor && majorNumber <= LastPtySlaveMajor)
        return true;
    std::error_code error;
    // Sysfs lists character devices by number: a node with major 188 and minor 0 is looked up at
    // /sys/dev/char/188:0, whose subsystem link ends in "tty" for a terminal.
    const std::filesystem::path subsystem =
        std::filesystem::read_symlink(tree.InTree("/sys/dev/char/" + std::to_string(majorNumber) + ":"
                                                  + std::to_string(minor(status.st_rdev)) + "/subsystem"),
                                      error);
    return !error && subsystem.filename() == "tty";
}

}  // namespace

TPortError TypedDeviceProblem(const TDeviceTree &tree, const std::string &path,
                              const std::vector<TListedPort> &listed)
{
    // An empty path means that nothing has been typed yet, which is not reported as a problem.
    if (path.empty())
        return TPortError::None;
    const std::filesystem::path node = tree.InTree(path);
    std::error_code error;
    // exists follows links, so a by-id link whose device is unplugged counts as not found.
    if (!std::filesystem::exists(node, error))
        return TPortError::NotFound;
    const std::string resolved = tree.ResolvedPath(path);
    const bool found = std::any_of(listed.begin(), listed.end(), [&](const TListedPort &port) {
        return port.Path == resolved || port.Path == path || (!port.ById.empty() && port.ById == path);
    });
    // The condition covers both tests, as || binds tighter than ?:. A terminal missing from
    // listed, for example one plugged in after the list was made, still passes through its device
    // number.
    return found || IsTerminalDevice(tree, node) ? TPortError::None : TPortError::NotATerminal;
}

std::string PortKindText(TPortKind kind)
{
    switch (kind) {
    case TPortKind::Uart: return "UART";
    case TPortKind::UsbSerial: return "USB serial";
    case TPortKind::UsbModem: return "USB modem";
    case TPortKind::ById: return "by-id link";
    }
    // Reached only by a value outside the enumerators above; without a default branch a compiler
    // can warn about a new kind.
    return {};
}

int LatencyTimerMs(const TDeviceTree &tree, const std::string &device)
{
    const std::string name = fs::path(tree.ResolvedPath(device)).filename().string();
    // A by-id link has been resolved to its node by now. A name of no known kind, such as the "3"
    // of /dev/pts/3, must not be looked up in /sys/class/tty.
    if (!ParseTtyName(name))
        return -1;
    return SysfsFactsOf(tree, name).LatencyTimerMs;
}
