// kvn: inspect, unpack and build update packages.

#include "tools/kvn/KvnCommands.h"
#include "tools/kvn/SignCommands.h"

#include "cli/OptionParser.h"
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
    "Usage: kvn info FILE | extract FILE DIR | pack OPTIONS -o OUT\n"
    "       kvn keygen NAME | sign --key NAME.key FILE | verify [--trust DIR] FILE\n"
    "       kvn --help | --version\n"
    "  kvn info FILE\n"
    "      check the trailer and show parameters, release notes and banner, and\n"
    "      whether the window shows the banner\n"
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
    "      400 x 150); a file kvn cannot read is refused, with the reason,\n"
    "      unless --force is given\n"
    "  kvn keygen NAME\n"
    "      write a new Ed25519 key pair: NAME.key (secret, mode 0600) and\n"
    "      NAME.pub; neither is overwritten\n"
    "  kvn sign --key NAME.key FILE\n"
    "      write FILE.sig, the signature of the whole package file\n"
    "  kvn verify [--trust DIR]... FILE\n"
    "      check FILE.sig against the trusted keys: the .pub files in\n"
    "      /etc/korvana/trusted-keys/ and ~/.config/korvana/trusted-keys/, or\n"
    "      in the folders given with --trust instead\n"
    "  kvn -h, --help | -V, --version\n"
    "exit status: 0 valid, 1 trailer does not match, 2 usage or file error;\n"
    "verify: 0 good signature, 1 bad or missing or refused trust, 2 no trusted key\n"
    "to check against or a --trust DIR that is not a folder\n";

int UsageError(const std::string &message)
{
    std::cerr << UsageErrorText("kvn", message, UsageText);
    return KvnExitError;
}

// The error for a command given the wrong number of arguments.
int ArgumentsError(const std::string &command, const std::vector<std::string> &args,
                   const std::vector<const char *> &names)
{
    if (args.size() < names.size())
        return UsageError(command + ": " + MissingArgumentText(names[args.size()]));
    return UsageError(command + ": " + UnexpectedArgumentText(args[names.size()]));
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

constexpr TKnownOption PackOptionSpecs[] = {
    {"image", 0, TOptionValue::Required},    {"params", 0, TOptionValue::Required},
    {"notes", 0, TOptionValue::Required},    {"banner", 0, TOptionValue::Required},
    {"key", 0, TOptionValue::Required},      {"seed", 0, TOptionValue::Required},
    {"output", 'o', TOptionValue::Required}, {"force"},
};

int Pack(const std::vector<std::string> &args)
{
    const TParsedArguments parsed = ParseArguments(PackOptionSpecs, args);
    if (!parsed.Ok())
        return UsageError("pack: " + parsed.Error);
    if (!parsed.Arguments.empty())
        return UsageError("pack: " + UnexpectedArgumentText(parsed.Arguments.front()));
    std::map<std::string, std::string, std::less<>> values;
    bool force = false;
    for (const TOptionUse &use : parsed.Uses) {
        if (use.Name == "force")
            force = true;
        else if (!values.emplace(use.Name, use.Value).second)
            return UsageError("pack: " + use.Given + " given twice");
    }
    for (const char *required : {"image", "params", "notes", "banner"})
        if (!values.count(required))
            return UsageError(std::string("pack: --") + required + " is required");
    if (!values.count("output"))
        return UsageError("pack: -o is required");
    if (values.count("key") && values.count("seed"))
        return UsageError("pack: give --key or --seed, not both");

    TPackOptions options;
    options.ImageFile = values["image"];
    options.NotesFile = values["notes"];
    options.BannerFile = values["banner"];
    options.OutputFile = values["output"];
    options.Force = force;
    if (!ParseParams(values["params"], options.Params))
        return UsageError("pack: --params takes exactly 8 hex digits, not '" + values["params"] + "'");
    if (values.count("key"))
        options.KeyFile = values["key"];
    if (values.count("seed")) {
        std::uint32_t seed = 0;
        if (!ParseSeed(values["seed"], seed))
            return UsageError("pack: --seed takes a number from 0 to 4294967295, not '" + values["seed"]
                              + "'");
        options.Seed = seed;
    }
    return RunPack(options);
}

constexpr TKnownOption SignOptionSpecs[] = {{"key", 'k', TOptionValue::Required}};
constexpr TKnownOption VerifyOptionSpecs[] = {{"trust", 0, TOptionValue::Required}};

int Sign(const std::vector<std::string> &args)
{
    const TParsedArguments parsed = ParseArguments(SignOptionSpecs, args);
    if (!parsed.Ok())
        return UsageError("sign: " + parsed.Error);
    if (parsed.Uses.size() > 1)
        return UsageError("sign: --key given twice");
    if (parsed.Uses.empty())
        return UsageError("sign: --key is required");
    if (parsed.Arguments.size() != 1)
        return ArgumentsError("sign", parsed.Arguments, {"FILE"});
    return RunSign(parsed.Uses.front().Value, parsed.Arguments.front());
}

int Verify(const std::vector<std::string> &args)
{
    const TParsedArguments parsed = ParseArguments(VerifyOptionSpecs, args);
    if (!parsed.Ok())
        return UsageError("verify: " + parsed.Error);
    if (parsed.Arguments.size() != 1)
        return ArgumentsError("verify", parsed.Arguments, {"FILE"});
    std::vector<std::string> folders;
    for (const TOptionUse &use : parsed.Uses)
        folders.push_back(use.Value);
    return RunVerify(parsed.Arguments.front(), folders);
}

constexpr TKnownOption KvnOptionSpecs[] = {{"help", 'h'}, {"version", 'V'}};

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The options before the command are kvn's own; the command reads the rest.
    const TParsedArguments parsed = ParseArguments(KvnOptionSpecs, args, TArgumentOrder::StopAtArgument);
    if (!parsed.Ok())
        return UsageError(parsed.Error);
    if (parsed.Has("help")) {
        std::cout << UsageText;
        return KvnExitValid;
    }
    if (parsed.Has("version")) {
        std::cout << "kvn " << KorvanaVersion << '\n';
        return KvnExitValid;
    }
    if (parsed.Arguments.empty())
        return UsageError(MissingArgumentText("a command (info, extract, pack, keygen, sign, verify)"));
    const std::string &command = parsed.Arguments[0];
    const std::vector<std::string> rest(parsed.Arguments.begin() + 1, parsed.Arguments.end());
    if (command == "info")
        return rest.size() == 1 ? RunInfo(rest[0]) : ArgumentsError(command, rest, {"FILE"});
    if (command == "extract")
        return rest.size() == 2 ? RunExtract(rest[0], rest[1])
                                : ArgumentsError(command, rest, {"FILE", "DIR"});
    if (command == "pack")
        return Pack(rest);
    if (command == "keygen")
        return rest.size() == 1 ? RunKeygen(rest[0]) : ArgumentsError(command, rest, {"NAME"});
    if (command == "sign")
        return Sign(rest);
    if (command == "verify")
        return Verify(rest);
    return UsageError("unknown command '" + command + "'");
}
