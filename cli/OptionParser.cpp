/*
 * Sorts arguments into option uses and plain arguments against the caller's table, and builds the
 * shared error texts. One parser object serves one call: Run walks the arguments and hands each
 * option to the long or the short handler, which may move the shared index past a value taken from
 * the next argument. The first error ends the walk; what was collected before it stays in the
 * result.
 */
#include "cli/OptionParser.h"

#include "cli/DisplayText.h"

#include <algorithm>

namespace {

std::string Quoted(std::string_view text)
{
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    return quoted;
}

class TArgumentParser {
public:
    TArgumentParser(std::span<const TKnownOption> knownOptions, std::span<const std::string> args)
        : FKnownOptions(knownOptions), FArgs(args)
    {
    }

    TParsedArguments Run(TArgumentOrder order)
    {
        bool optionsEnded = false;
        for (FIndex = 0; FIndex < FArgs.size() && FResult.Ok(); ++FIndex) {
            const std::string &argument = FArgs[FIndex];
            // An empty string and a lone "-" are shorter than 2, so both count as arguments.
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                FResult.Arguments.push_back(argument);
                // Under StopAtArgument the first argument ends the options, so a later "--" is
                // kept as an argument too.
                optionsEnded = optionsEnded || order == TArgumentOrder::StopAtArgument;
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument[1] == '-') {
                TakeLong(argument);
            } else {
                TakeShorts(argument);
            }
        }
        // Moves the result out, so a parser object is good for a single Run.
        return std::move(FResult);
    }

private:
    void Fail(std::string message)
    {
        if (FResult.Error.empty())
            FResult.Error = std::move(message);
    }

    // The value after the option, from the next argument.
    bool TakeNextValue(const std::string &given, std::string &value)
    {
        if (FIndex + 1 >= FArgs.size()) {
            Fail("option " + Quoted(given) + " needs a value");
            return false;
        }
        // Leaves the index on the value, and Run's own increment then steps past it. The value is
        // taken whatever it looks like: "--port --json" gives port the value "--json".
        value = FArgs[++FIndex];
        return true;
    }

    void TakeLong(const std::string &argument)
    {
        // The first '=' splits: "--name=a=b" gives the value "a=b". Without one, equals is npos
        // and substr takes the whole argument.
        const std::size_t equals = argument.find('=');
        const std::string given = argument.substr(0, equals);
        const std::string_view name = std::string_view(given).substr(2);
        const auto known = std::find_if(FKnownOptions.begin(), FKnownOptions.end(),
                                        [&](const TKnownOption &s) { return s.Name == name; });
        if (known == FKnownOptions.end())
            return Fail("unknown option " + Quoted(given));
        // Name is a view of the table's text, not a copy, so that text must outlive the result.
        TOptionUse use{known->Name, {}, given};
        if (known->Value == TOptionValue::None) {
            if (equals != std::string::npos)
                return Fail("option " + Quoted(given) + " takes no value");
        } else if (equals != std::string::npos) {
            // "--port=" gives an empty value here and leaves the next argument alone.
            use.Value = argument.substr(equals + 1);
        } else if (!TakeNextValue(given, use.Value)) {
            return;
        }
        FResult.Uses.push_back(std::move(use));
    }

    void TakeShorts(const std::string &argument)
    {
        // With q taking no value and p needing one, "-qp80" records q, then p with "80". In
        // "-p=80" the value is "=80", since '=' has no meaning here.
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const char letter = argument[k];
            const std::string given = std::string("-") + letter;
            // The test for 0 keeps a null character in the argument from matching an option that
            // has no short letter.
            const auto known =
                std::find_if(FKnownOptions.begin(), FKnownOptions.end(),
                             [&](const TKnownOption &s) { return s.Short != 0 && s.Short == letter; });
            if (known == FKnownOptions.end())
                return Fail("unknown option " + Quoted(given));
            TOptionUse use{known->Name, {}, given};
            if (known->Value == TOptionValue::Required) {
                // The rest of the argument is the value, else the next argument.
                if (k + 1 < argument.size())
                    use.Value = argument.substr(k + 1);
                else if (!TakeNextValue(given, use.Value))
                    return;
                FResult.Uses.push_back(std::move(use));
                return;
            }
            FResult.Uses.push_back(std::move(use));
        }
    }

    std::span<const TKnownOption> FKnownOptions;
    std::span<const std::string> FArgs;
    std::size_t FIndex = 0;
    TParsedArguments FResult;
};

}  // namespace

bool TParsedArguments::Has(std::string_view name) const
{
    // Uses carry the long name even when the short form was given, so name must be the long one
    // without dashes.
    return std::any_of(Uses.begin(), Uses.end(), [&](const TOptionUse &use) { return use.Name == name; });
}

TParsedArguments ParseArguments(std::span<const TKnownOption> knownOptions, std::span<const std::string> args,
                                TArgumentOrder order)
{
    return TArgumentParser(knownOptions, args).Run(order);
}

std::string UnexpectedArgumentText(std::string_view argument)
{
    return "unexpected argument " + Quoted(argument);
}

std::string MissingArgumentText(std::string_view what)
{
    return "missing argument: " + std::string(what);
}

std::string UsageErrorText(std::string_view program, std::string_view message, std::string_view usage)
{
    std::string text(program);
    text += ": " + EscapeForDisplay(message) + "\n";
    text += usage;
    // Adds the line end only where usage lacks it; an empty usage leaves no blank line.
    if (!usage.empty() && usage.back() != '\n')
        text += '\n';
    text += "Try '" + std::string(program) + " --help'.\n";
    return text;
}
