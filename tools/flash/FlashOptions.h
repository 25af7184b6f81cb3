#pragma once
// The flasher's command line:
//   korvana-flash [options] PACKAGE.kvn --port DEV [--port DEV ...]
//   korvana-flash [options] --watch --match PATTERN [--max N] PACKAGE.kvn
// Read by the programs' shared parser (cli/OptionParser.h): long names taken
// whole, "--name value" or "--name=value", short options as getopt_long takes
// them (-p DEV, -pDEV, -jq), "--" ends the options. A usage error names the
// argument.

#include "tools/flash/DeviceMatch.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t DefaultFlashBaudRate = 9600;
inline constexpr std::string_view DefaultFlashAddress = "9049";

struct TFlashPort {
    std::string Given;   // as on the command line: "COM1", "/dev/serial/by-id/..."
    std::string Device;  // the path that is opened: COMn mapped as the window maps it
};

struct TFlashOptions {
    std::string PackagePath;
    std::vector<TFlashPort> Ports;
    std::uint32_t BaudRate = DefaultFlashBaudRate;  // bit/s, one of BaudRateTable
    std::string Address{DefaultFlashAddress};       // four upper-case hex digits
    std::string LogDirectory;                       // empty: no log files; made when missing
    bool ListPorts = false;
    bool VerifyOnly = false;
    bool Json = false;
    bool Quiet = false;
    bool Trace = false;  // every request and answer, in hex with times
    // A flashing station: each matching device flashed as it is plugged in.
    bool Watch = false;
    std::optional<TDeviceMatch> Match;
    std::size_t MaxDevices = 0;  // --max: the run ends after so many; 0: no end
    // --trust DIR, repeatable: these folders of trusted keys instead of the
    // default ones, for this run.
    std::vector<std::string> TrustFolders;
    bool TrustGiven = false;
    bool Force = false;  // send an image that is all zero bytes
    bool Help = false;
    bool Version = false;
};

struct TFlashCommandLine {
    TFlashOptions Options;
    std::string UsageError;  // empty when the command line is good

    bool Ok() const { return UsageError.empty(); }
};

// args are the arguments after the program name. --help and --version need
// nothing else; --list-ports stands alone; --verify-only needs the package;
// an update needs the package and at least one --port, or --watch with
// --match and no --port.
TFlashCommandLine ParseFlashCommandLine(std::span<const std::string> args);

// "COMn" as the window maps it ($KORVANA_COMn, else /dev/ttyS(n-1)); any
// other text is a device path as it stands. Empty for COM0, COM257 and the like.
std::string FlashPortDevice(const std::string &given);

// What a device path reaches, directly or through links: a character device
// by its device number, another file by its file system and inode, and a
// path that does not exist by its text once made absolute and normal. Two
// paths reach the same device when their identities are equal; the order
// lets a long list be checked in one pass.
struct TDeviceIdentity {
    enum class TKind : std::uint8_t { CharacterDevice, File, Missing };
    TKind Kind = TKind::Missing;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::string Path;  // only for a missing one

    friend auto operator<=>(const TDeviceIdentity &, const TDeviceIdentity &) = default;
};
TDeviceIdentity DeviceIdentityOf(const std::string &path);

bool SameDevice(const std::string &a, const std::string &b);
