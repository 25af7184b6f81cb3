// kvn: inspect, unpack and build update packages.

#include "package/tool/KvnCommands.h"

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

int Usage()
{
    std::cerr << "usage:\n"
                 "  kvn info FILE\n"
                 "      check the trailer and show parameters, release notes and banner\n"
                 "  kvn extract FILE DIR\n"
                 "      write image.bin, params.txt, notes.txt and banner.bmp into DIR\n"
                 "  kvn pack --image F --params HEX8 --notes F --banner F.bmp\n"
                 "           [--key F | --seed N] -o OUT\n"
                 "      build a package; notes are UTF-8 text, stored as Windows-1251\n"
                 "exit status: 0 valid, 1 trailer does not match, 2 usage or file error\n";
    return KvnExitError;
}

int UsageError(const std::string &message)
{
    std::cerr << "kvn: " << message << '\n';
    return Usage();
}

bool ParseParams(std::string_view text, std::array<std::uint8_t, 4> &params)
{
    if (text.size() != 8)
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char *first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, params[i], 16);
        if (error != std::errc() || end != first + 2)
            return false;
    }
    return true;
}

bool ParseSeed(std::string_view text, std::uint32_t &seed)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed, 10);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

int Pack(const std::vector<std::string> &args)
{
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        static const std::vector<std::string> known{"--image", "--params", "--notes", "--banner",
                                                    "--key",   "--seed",   "-o"};
        if (std::find(known.begin(), known.end(), args[i]) == known.end())
            return UsageError("pack: unknown option '" + args[i] + "'");
        if (i + 1 >= args.size())
            return UsageError("pack: " + args[i] + " needs a value");
        if (!values.emplace(args[i], args[i + 1]).second)
            return UsageError("pack: " + args[i] + " given twice");
    }
    for (const char *required : {"--image", "--params", "--notes", "--banner", "-o"})
        if (!values.count(required))
            return UsageError(std::string("pack: ") + required + " is required");
    if (values.count("--key") && values.count("--seed"))
        return UsageError("pack: give --key or --seed, not both");

    PackOptions options;
    options.ImageFile = values["--image"];
    options.NotesFile = values["--notes"];
    options.BannerFile = values["--banner"];
    options.OutputFile = values["-o"];
    if (!ParseParams(values["--params"], options.Params))
        return UsageError("pack: --params takes exactly 8 hex digits, not '" + values["--params"] + "'");
    if (values.count("--key"))
        options.KeyFile = values["--key"];
    if (values.count("--seed")) {
        std::uint32_t seed = 0;
        if (!ParseSeed(values["--seed"], seed))
            return UsageError("pack: --seed takes a number from 0 to 4294967295");
        options.Seed = seed;
    }
    return RunPack(options);
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty())
        return Usage();
    const std::string &command = args[0];
    if (command == "info" && args.size() == 2)
        return RunInfo(args[1]);
    if (command == "extract" && args.size() == 3)
        return RunExtract(args[1], args[2]);
    if (command == "pack")
        return Pack(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "--help" || command == "-h")
        return Usage();
    return UsageError("unknown command or wrong arguments: '" + command + "'");
}
