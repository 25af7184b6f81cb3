// The one option parser of the four programs.

#include "cli/OptionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ParseArguments over short command lines and compares what it collects: the option uses in
// order, the plain arguments, or the error text. The parser tests share this table, in which port
// and log require a value, json and quiet are flags, and log has 0 in place of a short letter.
// Accepted lines pass through Uses, which flattens each use to one string, so names, values and
// order are compared at once. The last test checks how UsageErrorText puts such an error together
// with a usage text.
constexpr TKnownOption Specs[] = {
    {"port", 'p', TOptionValue::Required},
    {"json", 'j'},
    {"quiet", 'q'},
    {"log", 0, TOptionValue::Required},
};

// "name=value" per use, for a compact comparison.
std::vector<std::string> Uses(const TParsedArguments &parsed)
{
    // A flag has an empty value and gives "json=", the same form as "--port=" with its empty
    // value.
    std::vector<std::string> uses;
    for (const TOptionUse &use : parsed.Uses)
        uses.push_back(std::string(use.Name) + "=" + use.Value);
    return uses;
}

TEST(OptionParser, TakesOptionsAsGetoptLongDoes)
{
    struct TCase {
        std::vector<std::string> Args;
        std::vector<std::string> Uses;
        std::vector<std::string> Arguments;
    };
    const TCase cases[] = {
        {{"--port", "/dev/a", "fw.kvn"}, {"port=/dev/a"}, {"fw.kvn"}},
        {{"--port=/dev/a", "fw.kvn"}, {"port=/dev/a"}, {"fw.kvn"}},
        {{"--port=", "fw.kvn"}, {"port="}, {"fw.kvn"}},
        {{"-p", "/dev/a", "fw.kvn"}, {"port=/dev/a"}, {"fw.kvn"}},
        {{"-p/dev/a", "fw.kvn"}, {"port=/dev/a"}, {"fw.kvn"}},
        // Bundled flags, the last one may take a value.
        {{"-jq", "fw.kvn"}, {"json=", "quiet="}, {"fw.kvn"}},
        {{"-jqp", "/dev/a"}, {"json=", "quiet=", "port=/dev/a"}, {}},
        {{"-jp/dev/a"}, {"json=", "port=/dev/a"}, {}},
        // Options and arguments in any order; a value is never an option.
        {{"fw.kvn", "-j", "--port", "--quiet"}, {"json=", "port=--quiet"}, {"fw.kvn"}},
        // "--" ends the options, "-" is an argument.
        {{"-j", "--", "-q", "--port"}, {"json="}, {"-q", "--port"}},
        {{"-", "-j"}, {"json="}, {"-"}},
        {{}, {}, {}},
    };
    // A rejected line ends the test at the ASSERT, while a wrong result only fails its own row and
    // the loop goes on.
    for (const TCase &c : cases) {
        const TParsedArguments parsed = ParseArguments(Specs, c.Args);
        ASSERT_TRUE(parsed.Ok()) << testing::PrintToString(c.Args) << ": " << parsed.Error;
        EXPECT_EQ(Uses(parsed), c.Uses) << testing::PrintToString(c.Args);
        EXPECT_EQ(parsed.Arguments, c.Arguments) << testing::PrintToString(c.Args);
    }
    // A repeated option is kept as two uses, not overwritten, and Given holds the spelling typed
    // each time. Has takes the long name even when the short one was used.
    const TParsedArguments parsed = ParseArguments(Specs, std::vector<std::string>{"-p", "x", "--port", "y"});
    ASSERT_EQ(parsed.Uses.size(), 2u);
    EXPECT_EQ(parsed.Uses[0].Given, "-p");
    EXPECT_EQ(parsed.Uses[1].Given, "--port");
    EXPECT_TRUE(parsed.Has("port"));
    EXPECT_FALSE(parsed.Has("json"));
}

// The words every program uses for a wrong option.
TEST(OptionParser, WordsEveryWrongOptionAlike)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Error;
    };
    // The error quotes the option without its value, and from a bundle only the letter at fault:
    // "-jx" gives '-x'.
    const TCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"--por", "x"}, "unknown option '--por'"},  // never abbreviated
        {{"-x"}, "unknown option '-x'"},
        {{"-jx"}, "unknown option '-x'"},
        {{"--port"}, "option '--port' needs a value"},
        {{"fw.kvn", "-p"}, "option '-p' needs a value"},
        {{"-jp"}, "option '-p' needs a value"},
        {{"--json=yes"}, "option '--json' takes no value"},
        // The first problem is the one told.
        {{"--bogus", "--port"}, "unknown option '--bogus'"},
    };
    for (const TCase &c : cases) {
        const TParsedArguments parsed = ParseArguments(Specs, c.Args);
        EXPECT_EQ(parsed.Error, c.Error) << testing::PrintToString(c.Args);
    }
}

TEST(OptionParser, StopsAtTheFirstArgumentWhenAsked)
{
    // "-q" is a known flag and "--image" an unknown option, yet both stay arguments because they
    // follow "pack".
    const std::vector<std::string> args{"-j", "pack", "--image", "x", "-q"};
    const TParsedArguments parsed = ParseArguments(Specs, args, TArgumentOrder::StopAtArgument);
    ASSERT_TRUE(parsed.Ok()) << parsed.Error;
    EXPECT_EQ(Uses(parsed), std::vector<std::string>{"json="});
    EXPECT_EQ(parsed.Arguments, (std::vector<std::string>{"pack", "--image", "x", "-q"}));
}

TEST(OptionParser, UsageErrorTextEscapesWhatItQuotes)
{
    EXPECT_EQ(UsageErrorText("kvn", "unknown option '-\x1B'", "Usage: kvn info FILE\n"),
              "kvn: unknown option '-\\x1B'\nUsage: kvn info FILE\nTry 'kvn --help'.\n");
    // This usage text lacks the final newline that the one above has; the "Try" line starts on its
    // own line in both.
    EXPECT_EQ(
        UsageErrorText("korvana-sim", "missing argument: DIR", "Usage: korvana-sim [OPTION]..."),
        "korvana-sim: missing argument: DIR\nUsage: korvana-sim [OPTION]...\nTry 'korvana-sim --help'.\n");
}

}  // namespace
