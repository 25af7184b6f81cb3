#include "app/ProgramOptions.h"

#include "korvana/Version.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int UsageErrorStatus = 2;

int UsageError(const TProgramUsage &usage, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\nUsage: %s %s\nTry '%s --help'.\n", usage.Name, message.c_str(), usage.Name,
                 usage.Synopsis, usage.Name);
    return UsageErrorStatus;
}

const TProgramOption *OwnOption(const TProgramUsage &usage, std::string_view argument)
{
    for (const TProgramOption &option : usage.Options)
        if (argument == option.Name)
            return &option;
    return nullptr;
}

}  // namespace

std::optional<int> AnswerProgramOptions(const TProgramUsage &usage, int argc, char **argv)
{
    int plain = 0;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnd && argument == "--help") {
            std::printf("Usage: %s %s\n%s", usage.Name, usage.Synopsis, usage.Description);
            return 0;
        }
        if (!optionsEnd && argument == "--version") {
            std::printf("%s %s\n", usage.Name, KorvanaVersion);
            return 0;
        }
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
            continue;
        }
        if (const TProgramOption *own = optionsEnd ? nullptr : OwnOption(usage, argument)) {
            if (own->TakesValue && ++i == argc)
                return UsageError(usage, "option '" + std::string(argument) + "' needs a value");
            continue;
        }
        if (!optionsEnd && argument.size() > 1 && argument.front() == '-')
            return UsageError(usage, "unknown option '" + std::string(argument) + "'");
        if (++plain > usage.Arguments)
            return UsageError(usage, "unexpected argument '" + std::string(argument) + "'");
    }
    if (plain < usage.Arguments)
        return UsageError(usage, "missing argument");
    return std::nullopt;
}
