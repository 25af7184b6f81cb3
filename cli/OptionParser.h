#pragma once
// The one command-line parser of korvana, kvn, korvana-sim and korvana-flash,
// so that the four programs read options alike and word a wrong one alike.
// It follows getopt_long's conventions:
//
//   --name value   --name=value          a long option with its value
//   -p value       -pvalue               a short option with its value
//   -qj                                  short options without values, bundled
//   --                                   ends the options; the rest are arguments
//   -                                    an argument (standard input, by custom)
//
// Long names are taken whole, never abbreviated: a script written today still
// means the same once another option is added. Options and arguments may come
// in any order, unless the caller stops at the first argument (a program with
// commands, such as kvn, whose commands read their own options).
//
//   constexpr TKnownOption Specs[] = {{"port", 'p', TOptionValue::Required}, {"json", 'j'}};
//   const TParsedArguments parsed = ParseArguments(Specs, args);
//   if (!parsed.Ok()) return UsageError(parsed.Error);   // "unknown option '--bogus'"
//   for (const TOptionUse &use : parsed.Uses) ...        // in the order given
//   parsed.Arguments                                     // everything else

#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TOptionValue { None, Required };

struct TKnownOption {
    std::string_view Name;  // the long name without its dashes: "port"
    char Short = 0;         // 'p'; 0 for none
    TOptionValue Value = TOptionValue::None;
};

struct TOptionUse {
    std::string_view Name;  // the option's long name, however it was given
    std::string Value;      // empty for an option without a value
    std::string Given;      // as written: "-p" or "--port"
};

struct TParsedArguments {
    std::vector<TOptionUse> Uses;        // in the order given
    std::vector<std::string> Arguments;  // what is not an option, in order
    std::string Error;                   // the first problem; empty when there is none

    bool Ok() const { return Error.empty(); }
    // Whether the option was given at least once.
    bool Has(std::string_view name) const;
};

enum class TArgumentOrder {
    Permute,         // options anywhere, as getopt_long by default
    StopAtArgument,  // the first argument and everything after it are arguments
};

// The parse stops at the first problem; Error then says, in the words every
// program shares: "unknown option '--bogus'", "unknown option '-x'",
// "option '--port' needs a value", "option '--json' takes no value".
TParsedArguments ParseArguments(std::span<const TKnownOption> knownOptions, std::span<const std::string> args,
                                TArgumentOrder order = TArgumentOrder::Permute);

// The shared words for a plain argument too many or too few.
std::string UnexpectedArgumentText(std::string_view argument);  // "unexpected argument 'x'"
std::string MissingArgumentText(std::string_view what);         // "missing argument: FILE"

// A usage error as every program prints it on stderr:
//   PROGRAM: MESSAGE
//   Usage: ...           (usage, as the help text begins)
//   Try 'PROGRAM --help'.
// The message is escaped for the terminal: it may quote any argument.
std::string UsageErrorText(std::string_view program, std::string_view message, std::string_view usage);
