#include "tools/flash/PortListing.h"

#include "cli/DisplayText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TTtyName {
    TPortKind Kind;
    unsigned Number;
};

struct TNamePrefix {
    std::string_view Prefix;
    TPortKind Kind;
};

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
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return TTtyName{prefix.Kind, number};
    }
    return std::nullopt;
}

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

// The path as the system under root names it.
std::string SystemPath(const fs::path &root, const fs::path &path)
{
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        return path.lexically_normal().string();
    return (fs::path("/") / relative).string();
}

}  // namespace

std::string DeviceGroupName(const fs::path &device)
{
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return {};
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

namespace {

TListedPort Listed(TPortKind kind, const fs::path &root, const fs::path &path, const fs::path &device,
                   const TAccessCheck &access)
{
    TListedPort port;
    port.Kind = kind;
    port.Path = SystemPath(root, path);
    if (kind == TPortKind::ById)
        port.Target = SystemPath(root, device);
    port.Access = access(device);
    port.Group = DeviceGroupName(device);
    return port;
}

void AddTtyPorts(const fs::path &root, const TAccessCheck &access, std::vector<TListedPort> &ports)
{
    struct TFound {
        TTtyName Name;
        std::string FileName;
    };
    std::vector<TFound> found;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(root / "sys/class/tty", error)) {
        const std::string fileName = entry.path().filename().string();
        const auto name = ParseTtyName(fileName);
        if (!name)
            continue;
        if (name->Kind == TPortKind::Uart && !SysfsShowsUart(entry.path()))
            continue;
        std::error_code nodeError;
        if (!fs::exists(root / "dev" / fileName, nodeError))
            continue;  // not (yet) made by udev: nothing to open
        found.push_back({*name, fileName});
    }
    std::sort(found.begin(), found.end(), [](const TFound &a, const TFound &b) {
        if (a.Name.Kind != b.Name.Kind)
            return a.Name.Kind < b.Name.Kind;
        return a.Name.Number < b.Name.Number;
    });
    for (const TFound &f : found) {
        const fs::path node = root / "dev" / f.FileName;
        ports.push_back(Listed(f.Name.Kind, root, node, node, access));
    }
}

void AddByIdLinks(const fs::path &root, const TAccessCheck &access, std::vector<TListedPort> &ports)
{
    std::vector<fs::path> links;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(root / "dev/serial/by-id", error)) {
        std::error_code linkError;
        if (entry.is_symlink(linkError))
            links.push_back(entry.path());
    }
    std::sort(links.begin(), links.end());
    for (const fs::path &link : links) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(link, linkError);
        if (linkError)
            continue;
        // An absolute target names a path of the system under root.
        const fs::path device = target.is_absolute() ? root / target.relative_path()
                                                     : (link.parent_path() / target).lexically_normal();
        ports.push_back(Listed(TPortKind::ById, root, link, device, access));
    }
}

std::string_view KindText(TPortKind kind)
{
    switch (kind) {
    case TPortKind::Uart: return " (UART)";
    case TPortKind::UsbSerial: return " (USB serial)";
    case TPortKind::UsbModem: return " (USB modem)";
    case TPortKind::ById: break;
    }
    return {};
}

}  // namespace

TPortAccess UserAccess(const fs::path &device)
{
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return TPortAccess::MayOpen;
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: return TPortAccess::Missing;
    default: return TPortAccess::NoPermission;
    }
}

std::vector<TListedPort> ListSerialPorts(const fs::path &root, const TAccessCheck &access)
{
    std::vector<TListedPort> ports;
    AddTtyPorts(root, access, ports);
    AddByIdLinks(root, access, ports);
    return ports;
}

std::string PortListLine(const TListedPort &port)
{
    std::string line = EscapeForDisplay(port.Path);
    if (port.Kind == TPortKind::ById)
        line += " -> " + EscapeForDisplay(port.Target);
    line += KindText(port.Kind);
    line += ": ";
    switch (port.Access) {
    case TPortAccess::MayOpen: line += "may open"; break;
    case TPortAccess::NoPermission: line += "no permission; " + PermissionHint(port.Group); break;
    case TPortAccess::Missing: line += "not there"; break;
    }
    return line;
}
