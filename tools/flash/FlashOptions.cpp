/*
 * Turns the arguments after the program name into a TFlashCommandLine, which holds the options
 * read and, when something is wrong, one usage error. TParser::Run has the shared parser split the
 * arguments by FlashOptionSpecs, answers --help and --version, passes the uses one by one to
 * Apply, which checks and stores single values, and last lets Validate judge the combination.
 * Failed checks go through Fail, whose false return ends the run. The functions at the end map COM
 * names to device paths and reduce a path to an identity, by which Apply finds the same device
 * given twice under different names.
 */
#include "tools/flash/FlashOptions.h"

#include "cli/OptionParser.h"
#include "serial/BaudRate.h"
#include "serial/PortAssignment.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// -p -b -a -j -q -v -h -V as getopt_long would take them.
constexpr TKnownOption FlashOptionSpecs[] = {
    {"port", 'p', TOptionValue::Required},
    {"baud", 'b', TOptionValue::Required},
    {"address", 'a', TOptionValue::Required},
    {"log", 0, TOptionValue::Required},
    {"list-ports"},
    {"verify-only"},
    {"json", 'j'},
    {"quiet", 'q'},
    {"trace", 'v'},
    {"watch"},
    {"match", 0, TOptionValue::Required},
    {"max", 0, TOptionValue::Required},
    {"trust", 0, TOptionValue::Required},
    {"force"},
    {"help", 'h'},
    {"version", 'V'},
};

// "COM" and digits: meant as a COM name, though perhaps not one of COM1 to COM256.
bool LooksLikeComName(std::string_view text)
{
    // Upper case and at least one digit: "COM" alone and "com1" count as device paths. The size
    // test must come first, since begin() + 3 steps over three characters.
    return text.size() > 3 && text.substr(0, 3) == "COM"
           && std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// In numeric order: the table keeps the window's list order, whose last
// three stand apart.
std::string SpeedList()
{
    auto speeds = BaudRateTable;
    std::sort(speeds.begin(), speeds.end());
    std::string list;
    for (const std::uint32_t speed : speeds)
        list += (list.empty() ? "" : ", ") + std::to_string(speed);
    return list;
}

std::optional<std::uint32_t> ParseBaud(std::string_view text)
{
    std::uint32_t speed = 0;
    // from_chars skips no blanks, takes no sign for an unsigned type and reports overflow as an
    // error. It also stops quietly at the first character that is no digit, so the end is compared
    // too: "9600x" yields 9600 with one character left over, and is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), speed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (std::find(BaudRateTable.begin(), BaudRateTable.end(), speed) == BaudRateTable.end())
        return std::nullopt;
    return speed;
}

// Four hex digits, either case; the device reads only upper case, so they go
// out upper case. A byte 00 would be taken for a frame start on the line.
std::string ParseAddress(std::string_view text, std::string &problem)
{
    // The cast matters: isxdigit and toupper are undefined for a negative char, which a byte above
    // 7F can be.
    if (text.size() != 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        // An empty return comes with problem set, and a good address has four characters, so the
        // caller can test the address alone.
        problem = "four hex digits expected, such as 9049";
        return {};
    }
    std::string address(text);
    std::transform(address.begin(), address.end(), address.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // Looked at byte by byte, not for two zeros in a row: "0012" and "1200" are refused, while
    // "1002" passes, its bytes being 10 and 02.
    if (address.substr(0, 2) == "00" || address.substr(2, 2) == "00") {
        problem = "a byte 00 cannot be sent in an address: it starts a packet on the line";
        return {};
    }
    return address;
}

// Good for one command line: FResult, FPositional and FPortIdentities fill up during Run and are
// not reset, so a second Run on the same object would find the first one's ports already taken.
class TParser {
public:
    explicit TParser(std::span<const std::string> args) : FArgs(args) {}

    TFlashCommandLine Run();

private:
    // Keeps the first message and drops later ones. The return is false so that a check can report
    // and stop in one statement.
    bool Fail(std::string message)
    {
        if (FResult.UsageError.empty())
            FResult.UsageError = std::move(message);
        return false;
    }
    bool Apply(const TOptionUse &use);
    bool Validate();
    bool ValidateWatch();

    // A view: the strings belong to the caller and must outlive the parser.
    std::span<const std::string> FArgs;
    TFlashCommandLine FResult;
    std::vector<std::string> FPositional;
    std::map<TDeviceIdentity, std::size_t> FPortIdentities;  // to the index of the --port
};

TFlashCommandLine TParser::Run()
{
    TParsedArguments parsed = ParseArguments(FlashOptionSpecs, FArgs);
    // A parser error is returned before --help and --version are looked at.
    if (!parsed.Ok()) {
        Fail(parsed.Error);
        return FResult;
    }
    // --help and --version answer whatever else is there.
    TFlashOptions &options = FResult.Options;
    options.Help = parsed.Has("help");
    options.Version = parsed.Has("version");
    if (options.Help || options.Version)
        return FResult;
    // The first bad use ends the run, so Validate sees just values that passed on their own.
    for (const TOptionUse &use : parsed.Uses)
        if (!Apply(use))
            return FResult;
    FPositional = std::move(parsed.Arguments);
    Validate();
    return FResult;
}

// Checks one option and stores it. Repeated --port and --trust add to their lists; for the other
// options with a value, the last one given holds.
bool TParser::Apply(const TOptionUse &use)
{
    TFlashOptions &options = FResult.Options;
    const std::string_view name = use.Name;
    const std::string &value = use.Value;
    const std::string shown = use.Given + " " + value;
    if (name == "port") {
        if (value.empty())
            return Fail(use.Given + " needs a device");
        // A COM name left without a device by an unreadable ports.conf fails
        // with the file's error, never with another device in its place.
        if (const auto named = ResolveComName(value); named && named->Source == TComSource::Unreadable)
            return Fail(shown + ": no device: " + AssignmentErrorText(named->Error));
        // The value is not empty here and a plain path comes back as it stands, so an empty device
        // means a COM name outside the range.
        const std::string device = FlashPortDevice(value);
        if (device.empty())
            return Fail(shown + ": the COM ports are COM1 to COM256");
        // Each path is looked at once, so a long list costs no more than its length.
        const auto [earlier, added] = FPortIdentities.emplace(DeviceIdentityOf(device), options.Ports.size());
        // The map holds the index the port gets from the push_back below, taken before the list
        // grows. With /dev/ttyUSB0 first and a link to it second, the second emplace finds index 0
        // and the message names the first port as it was typed.
        if (!added)
            return Fail(shown + ": the same device as --port " + options.Ports[earlier->second].Given);
        options.Ports.push_back({value, device});
    } else if (name == "baud") {
        const auto speed = ParseBaud(value);
        if (!speed)
            return Fail(shown + ": the speed must be one of " + SpeedList());
        options.BaudRate = *speed;
    } else if (name == "address") {
        std::string problem;
        const std::string address = ParseAddress(value, problem);
        if (address.empty())
            return Fail(shown + ": " + problem);
        options.Address = address;
    } else if (name == "log") {
        if (value.empty())
            return Fail(use.Given + " needs a directory");
        options.LogDirectory = value;
    } else if (name == "list-ports") {
        options.ListPorts = true;
    } else if (name == "verify-only") {
        options.VerifyOnly = true;
    } else if (name == "json") {
        options.Json = true;
    } else if (name == "quiet") {
        options.Quiet = true;
    } else if (name == "trace") {
        options.Trace = true;
    } else if (name == "watch") {
        options.Watch = true;
    } else if (name == "match") {
        std::string problem;
        options.Match = TDeviceMatch::Parse(value, problem);
        if (!options.Match)
            return Fail(shown + ": " + problem);
    } else if (name == "max") {
        // Zero is refused because MaxDevices 0 stands for "no --max given", which is how Validate
        // and the station read it.
        std::size_t count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || count == 0)
            return Fail(shown + ": a number of devices, 1 or more");
        options.MaxDevices = count;
    } else if (name == "trust") {
        if (value.empty())
            return Fail(use.Given + " needs a directory");
        options.TrustFolders.push_back(value);
        options.TrustGiven = true;
    } else if (name == "force") {
        options.Force = true;
    }
    // A name without a branch above also ends here and has no effect, so a new entry in
    // FlashOptionSpecs needs its branch in this chain.
    return true;
}

// Checks how the options go together, once all are read, so their order on the command line does
// not matter. --list-ports comes first because it is the one mode here that must have no package.
bool TParser::Validate()
{
    TFlashOptions &options = FResult.Options;
    if (options.ListPorts) {
        if (!FPositional.empty())
            return Fail("--list-ports takes no package: " + FPositional.front());
        if (!options.Ports.empty())
            return Fail("--list-ports takes no --port: " + options.Ports.front().Given);
        if (options.Watch || options.Match || options.MaxDevices != 0)
            return Fail("--list-ports stands alone: no --watch, --match or --max");
        return true;
    }
    if (FPositional.empty())
        return Fail("no package given (PACKAGE.kvn)");
    if (FPositional.size() > 1)
        return Fail("one package at a time: " + FPositional[1] + " is one too many");
    options.PackagePath = FPositional.front();
    if (options.Watch)
        return ValidateWatch();
    if (options.Match)
        return Fail("--match goes with --watch");
    if (options.MaxDevices != 0)
        return Fail("--max goes with --watch");
    // --verify-only opens no port and so needs none.
    if (!options.VerifyOnly && options.Ports.empty())
        return Fail("no --port given (or --watch --match PATTERN for a flashing station)");
    return true;
}

// A station flashes what is plugged in, and only what matches.
bool TParser::ValidateWatch()
{
    // Reached after the package checks in Validate, so a station has exactly one package. --max
    // stays optional.
    const TFlashOptions &options = FResult.Options;
    if (options.VerifyOnly)
        return Fail("--watch and --verify-only do not go together");
    if (!options.Ports.empty())
        return Fail("--watch takes no --port: the devices come as they are plugged in ("
                    + options.Ports.front().Given + ")");
    if (!options.Match)
        return Fail(
            "--watch needs --match PATTERN (a /dev/serial/by-id glob or VID:PID), so that no other "
            "serial device is ever flashed");
    return true;
}

std::string NormalPath(const std::string &path)
{
    // The error_code overloads keep a file system error from being thrown. Should a step fail, the
    // best text reached so far is used: the path as given, or the absolute path tidied without
    // looking at links.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    // Resolves links in the part that exists and tidies the rest, so two spellings of a missing
    // device under the same directory give the same text.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

TFlashCommandLine ParseFlashCommandLine(std::span<const std::string> args)
{
    return TParser(args).Run();
}

std::string FlashPortDevice(const std::string &given)
{
    if (LooksLikeComName(given))
        return PortDevicePath(given);
    return given;
}

TDeviceIdentity DeviceIdentityOf(const std::string &path)
{
    TDeviceIdentity identity;
    struct stat info {};
    // stat follows links, so a by-id link and its target give one identity. Any failure lands
    // here, not just a missing file, and leaves Kind at its default, Missing.
    if (::stat(path.c_str(), &info) != 0) {
        identity.Path = NormalPath(path);
    } else if (S_ISCHR(info.st_mode)) {
        identity.Kind = TDeviceIdentity::TKind::CharacterDevice;
        // st_rdev is the device the node stands for; st_dev would be the file system that holds
        // the node, shared by many unrelated ports.
        identity.Device = info.st_rdev;
    } else {
        identity.Kind = TDeviceIdentity::TKind::File;
        // An inode number is unique within one file system, hence the pair.
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
    }
    return identity;
}

bool SameDevice(const std::string &a, const std::string &b)
{
    // Both paths are looked at now, so the answer holds for this moment: a device plugged in or
    // pulled out later can change it.
    return DeviceIdentityOf(a) == DeviceIdentityOf(b);
}
