/*
 * Turns a COM name into a device path and keeps the user's choices in a small text file. Each
 * lookup first checks the name, then tries the environment, the file and the numbered default in
 * turn, and holds nothing in memory between calls. Writing reads the present assignments, changes
 * one entry and replaces the whole file, so reader and writer must agree on the name=path line
 * form.
 */
#include "serial/PortAssignment.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr unsigned MaxPortNumber = 256;

// The number behind a name, with one spelling per port: "COM7" gives 7, while "com7", "COM07",
// "COM0" and "COM257" give nullopt. That lets the name itself serve as the key in the file.
std::optional<unsigned> ComNumber(std::string_view text)
{
    constexpr std::string_view prefix = "COM";
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size());
    if (digits.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit and still succeeds, so the end is
    // compared too: "COM1x" is refused.
    if (status != std::errc() || end != digits.data() + digits.size() || number < 1 || number > MaxPortNumber)
        return std::nullopt;
    return number;
}

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The file holds one assignment a line, so a line break in the path would split its entry in two;
// a path handed to the system ends at its first NUL.
bool Keepable(const std::string &device)
{
    return device.find_first_of("\r\n") == std::string::npos && device.find('\0') == std::string::npos;
}

}  // namespace

bool IsComName(const std::string &name)
{
    return ComNumber(name).has_value();
}

std::optional<TComDevice> ResolveComName(const std::string &name)
{
    const auto number = ComNumber(name);
    if (!number)
        return std::nullopt;
    // A variable set to nothing counts as unset, and the lookup goes on to the file.
    if (std::string redirect = Environment(("KORVANA_" + name).c_str()); !redirect.empty())
        return TComDevice{std::move(redirect), TComSource::Environment};
    const auto assignments = ReadPortAssignments();
    if (const auto found = assignments.find(name); found != assignments.end())
        return TComDevice{found->second, TComSource::Assignment};
    // COM names count from 1, ttyS names from 0: COM3 is /dev/ttyS2.
    return TComDevice{"/dev/ttyS" + std::to_string(*number - 1), TComSource::Default};
}

std::string PortDevicePath(const std::string &name)
{
    const auto device = ResolveComName(name);
    return device ? device->Path : std::string();
}

std::string ComDeviceText(const std::string &name)
{
    const auto device = ResolveComName(name);
    if (!device)
        return {};
    switch (device->Source) {
    case TComSource::Environment: return device->Path + " (KORVANA_" + name + ")";
    case TComSource::Assignment: return device->Path + " (assigned)";
    case TComSource::Default: break;
    }
    return device->Path;
}

fs::path PortAssignmentFile()
{
    // An XDG folder given as a relative path is ignored, as the standard asks.
    fs::path config = Environment("XDG_CONFIG_HOME");
    // An unset variable arrives here as an empty path, which is not absolute either, so it takes
    // the HOME branch too.
    if (!config.is_absolute()) {
        const fs::path home = Environment("HOME");
        if (home.empty())
            return {};
        config = home / ".config";
    }
    return config / "korvana" / "ports.conf";
}

std::map<std::string, std::string> ReadPortAssignments()
{
    std::map<std::string, std::string> assignments;
    const fs::path file = PortAssignmentFile();
    if (file.empty())
        return assignments;
    // A missing file leaves the stream failed: the loop never runs and the map stays empty.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first '=' splits the line, so a device path may itself contain one. When a name
        // appears twice, the later line wins.
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string device = line.substr(equals + 1);
        if (IsComName(name) && !device.empty())
            assignments[name] = device;
    }
    return assignments;
}

bool WritePortAssignment(const std::string &name, const std::string &device, std::string &error)
{
    if (!IsComName(name)) {
        error = "not a COM name: " + name;
        return false;
    }
    if (!Keepable(device)) {
        error = "a device path with a line break cannot be kept";
        return false;
    }
    const fs::path file = PortAssignmentFile();
    if (file.empty()) {
        error = "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    auto assignments = ReadPortAssignments();
    if (device.empty())
        assignments.erase(name);
    else
        assignments[name] = device;

    // This error is not examined: without the folder the temporary file cannot be opened, and the
    // check after writing reports that.
    std::error_code folderError;
    fs::create_directories(file.parent_path(), folderError);
    // Written beside the file and renamed over it: a reader sees the old
    // assignments or the new ones, never half a file.
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# The device behind each COM name, as chosen in the CONFIG dialog of korvana.\n";
        for (const auto &[comName, path] : assignments)
            out << comName << '=' << path << '\n';
        // Flushed before the check, because a full disk may show only when the buffered text is
        // written out.
        out.flush();
        if (!out) {
            error = file.parent_path().string() + ": cannot write: " + std::generic_category().message(errno);
            std::error_code removeError;
            fs::remove(temporary, removeError);
            return false;
        }
    }
    // The block above has closed the stream, so the temporary file is complete before it takes the
    // real name.
    std::error_code renameError;
    fs::rename(temporary, file, renameError);
    if (renameError) {
        error = file.string() + ": cannot write: " + renameError.message();
        std::error_code removeError;
        fs::remove(temporary, removeError);
        return false;
    }
    return true;
}
