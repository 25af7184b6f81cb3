/*
 * Parses the command line against --help, --version and the program's own options, then either
 * answers it or lets the program run. A returned value is the exit status; an empty result means
 * go on. Only plain arguments are handed back, so the program has to read its own options from
 * argv.
 */
#include "app/ProgramOptions.h"

#include "cli/OptionParser.h"
#include "korvana/Version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int UsageErrorStatus = 2;

int UsageError(const TProgramUsage &usage, const std::string &message)
{
    const std::string usageLine = std::string("Usage: ") + usage.Name + " " + usage.Synopsis;
    std::fputs(UsageErrorText(usage.Name, message, usageLine).c_str(), stderr);
    return UsageErrorStatus;
}

}  // namespace

std::optional<int> AnswerProgramOptions(const TProgramUsage &usage, int argc, char **argv,
                                        std::vector<std::string> *arguments)
{
    std::vector<TKnownOption> knownOptions = {{"help", 'h'}, {"version", 'V'}};
    // Names are stored without their dashes: "--chatty-seconds" becomes "chatty-seconds". A name
    // shorter than two characters would make substr throw.
    for (const TProgramOption &own : usage.Options)
        knownOptions.push_back({std::string_view(own.Name).substr(2), 0,
                                own.TakesValue ? TOptionValue::Required : TOptionValue::None});
    // Leaves out the program's name; with argc 0 the range is empty instead of starting past its
    // end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TParsedArguments parsed = ParseArguments(knownOptions, args);
    // The first of --help and --version wins, whatever follows it.
    for (const TOptionUse &use : parsed.Uses) {
        // Looked at before parsed.Ok(), so a recorded --help is answered even when the parse
        // failed.
        if (use.Name == "help") {
            std::printf("Usage: %s %s\n%s", usage.Name, usage.Synopsis, usage.Description);
            return 0;
        }
        if (use.Name == "version") {
            std::printf("%s %s\n", usage.Name, KorvanaVersion);
            return 0;
        }
    }
    if (!parsed.Ok())
        return UsageError(usage, parsed.Error);
    // With one required and one optional argument, most is 2, and a third argument, Arguments[2],
    // is the one named in the error.
    const auto most = static_cast<std::size_t>(usage.Arguments + usage.OptionalArguments);
    if (parsed.Arguments.size() > most)
        return UsageError(usage, UnexpectedArgumentText(parsed.Arguments[most]));
    if (parsed.Arguments.size() < static_cast<std::size_t>(usage.Arguments))
        return UsageError(usage, MissingArgumentText(usage.Synopsis));
    // Reached only on success; after help, version or an error the caller's vector is untouched.
    if (arguments)
        *arguments = parsed.Arguments;
    return std::nullopt;
}
