// kvn: inspect, unpack and build update packages.

#include "package/tool/KvnCommands.h"

#include "korvana/Version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *UsageText =
    "Usage: kvn info FILE | extract FILE DIR | pack OPTIONS -o OUT | --help | --version\n"
    "  kvn info FILE\n"
    "      check the trailer and show parameters, release notes and banner\n"
    "  kvn extract FILE DIR\n"
    "      write image.bin (the whole 131,072-byte firmware region; an update\n"
    "      sends its first 122,880 bytes), params.txt, notes.txt and banner.bmp\n"
    "      into DIR\n"
    "  kvn pack --image F --params HEX8 --notes F --banner PICTURE\n"
    "           [--key F | --seed N] [--force] -o OUT\n"
    "      build a package; the image has at most 131,072 bytes, notes are\n"
    "      UTF-8 text, stored as Windows-1251; the banner is a BMP of any\n"
    "      depth or a PNG, converted to an 8-bit palette BMP when it does not\n"
    "      fit the 65,532-byte banner region as it is (the window shows\n"
    "      400 x 150); a file that is neither is refused unless --force is given\n"
    "  kvn --help | --version\n"
    "exit status: 0 valid, 1 trailer does not match, 2 usage or file error\n";

int UsageError(const std::string &message)
{
    std::cerr << "kvn: " << message << '\n' << UsageText;
    return KvnExitError;
}

// The error for a command given the wrong number of arguments.
int ArgumentsError(const std::vector<std::string> &args, const std::vector<const char *> &names)
{
    const std::string &command = args[0];
    if (args.size() - 1 < names.size())
        return UsageError(command + ": " + names[args.size() - 1] + " is missing");
    return UsageError(command + ": unexpected argument '" + args[names.size() + 1] + "'");
}

// Reads two hex digits for each byte, in the order given: "0A1b2C3d" becomes 0x0A, 0x1B, 0x2C,
// 0x3D. When it returns false, the first bytes may have been set already.
bool ParseParams(std::string_view text, std::array<std::uint8_t, 4> &params)
{
    if (text.size() != 8)
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char *first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, params[i], 16);
        // from_chars is content with a single digit and stops at the first character it cannot
        // use. "1g" is therefore no error to it, and only the comparison of end refuses it; the
        // "0x" of a prefix fails the same way.
        if (error != std::errc() || end != first + 2)
            return false;
    }
    return true;
}

// Accepts decimal digits only, over the whole text: "12a" stops early, a sign or a leading space
// is no number, and 4294967296 is out of range for the 32-bit result.
bool ParseSeed(std::string_view text, std::uint32_t &seed)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed, 10);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

int Pack(const std::vector<std::string> &args)
{
    static const std::vector<std::string> known{"--image", "--params", "--notes", "--banner",
                                                "--key",   "--seed",   "-o"};
    std::map<std::string, std::string> values;
    bool force = false;
    std::size_t i = 0;
    while (i < args.size()) {
        if (args[i] == "--force") {  // a flag without a value
            force = true;
            ++i;
            continue;
        }
        if (std::find(known.begin(), known.end(), args[i]) == known.end())
            return UsageError("pack: unknown option '" + args[i] + "'");
        if (i + 1 >= args.size())
            return UsageError("pack: " + args[i] + " needs a value");
        if (!values.emplace(args[i], args[i + 1]).second)
            return UsageError("pack: " + args[i] + " given twice");
        i += 2;
    }
    for (const char *required : {"--image", "--params", "--notes", "--banner", "-o"})
        if (!values.count(required))
            return UsageError(std::string("pack: ") + required + " is required");
    if (values.count("--key") && values.count("--seed"))
        return UsageError("pack: give --key or --seed, not both");

    TPackOptions options;
    options.ImageFile = values["--image"];
    options.NotesFile = values["--notes"];
    options.BannerFile = values["--banner"];
    options.OutputFile = values["-o"];
    options.Force = force;
    if (!ParseParams(values["--params"], options.Params))
        return UsageError("pack: --params takes exactly 8 hex digits, not '" + values["--params"] + "'");
    if (values.count("--key"))
        options.KeyFile = values["--key"];
    if (values.count("--seed")) {
        std::uint32_t seed = 0;
        if (!ParseSeed(values["--seed"], seed))
            return UsageError("pack: --seed takes a number from 0 to 4294967295, not '" + values["--seed"]
                              + "'");
        options.Seed = seed;
    }
    return RunPack(options);
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
        return UsageError("no command given");
    const std::string &command = args[0];
    if (command == "--help" || command == "-h") {
        std::cout << UsageText;
        return KvnExitValid;
    }
    if (command == "--version") {
        std::cout << "kvn " << KorvanaVersion << '\n';
        return KvnExitValid;
    }
    if (command == "info")
        return args.size() == 2 ? RunInfo(args[1]) : ArgumentsError(args, {"FILE"});
    if (command == "extract")
        return args.size() == 3 ? RunExtract(args[1], args[2]) : ArgumentsError(args, {"FILE", "DIR"});
    if (command == "pack")
        return Pack(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command.starts_with("-"))
        return UsageError("unknown option '" + command + "'");
    return UsageError("unknown command '" + command + "'");
}
