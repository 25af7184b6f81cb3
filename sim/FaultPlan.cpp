#include "sim/FaultPlan.h"

#include <charconv>
#include <utility>

namespace {

constexpr int MaxDelayMs = 3'600'000;

// from_chars reports overflow as an error, and the end check refuses trailing text: "12x" and "0"
// both give nullopt.
std::optional<int> ParsePositive(std::string_view text, int maximum)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

// A single non-zero command character, as it goes on the wire.
std::optional<std::uint8_t> ParseCommand(std::string_view text)
{
    if (text.size() != 1 || text[0] == '\0')
        return std::nullopt;
    return static_cast<std::uint8_t>(text[0]);
}

}  // namespace

TFaultPlan::TFaultPlan(TFaultSettings settings) : FSettings(std::move(settings)) {}

bool TFaultPlan::Hits(const TCountedFault &fault, std::uint8_t command, int ordinal, int total)
{
    // Command 0 marks a rule on the overall count; ParseCommand refuses a zero character, so no
    // letter rule can turn into one.
    if (fault.Command == 0)
        return fault.Ordinal == total;
    return fault.Command == command && fault.Ordinal == ordinal;
}

TFaultDecision TFaultPlan::OnRequest(std::uint8_t command)
{
    const int ordinal = ++FPerCommand[command];
    ++FTotal;

    TFaultDecision decision;
    decision.Hangup = FSettings.Hangup && Hits(*FSettings.Hangup, command, ordinal, FTotal);
    decision.Silent = FSettings.SilentAll || FSettings.Silent.count(command) != 0;
    for (const TCountedFault &fault : FSettings.SilentAt)
        decision.Silent = decision.Silent || Hits(fault, command, ordinal, FTotal);
    for (const TCountedFault &fault : FSettings.Wrong)
        decision.Wrong = decision.Wrong || Hits(fault, command, ordinal, FTotal);
    for (const TLateFault &fault : FSettings.Late)
        if (Hits(fault.Request, command, ordinal, FTotal))
            decision.DelayMs = fault.DelayMs;
    for (const TCountedFault &fault : FSettings.Stray)
        decision.Stray = decision.Stray || Hits(fault, command, ordinal, FTotal);
    decision.FloodStarts = FSettings.FloodDuring && Hits(*FSettings.FloodDuring, command, ordinal, FTotal);
    return decision;
}

std::optional<TCountedFault> ParseCountedFault(std::string_view text, bool allowAll)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!allowAll)
            return std::nullopt;
        const auto ordinal = ParsePositive(text, 1'000'000'000);
        if (!ordinal)
            return std::nullopt;
        return TCountedFault{0, *ordinal};
    }
    const auto command = ParseCommand(text.substr(0, colon));
    // Splitting at the first colon leaves "10:3000" of "N:10:3000" here, which ParsePositive
    // refuses.
    const auto ordinal = ParsePositive(text.substr(colon + 1), 1'000'000'000);
    if (!command || !ordinal)
        return std::nullopt;
    return TCountedFault{*command, *ordinal};
}

std::optional<TLateFault> ParseLateFault(std::string_view text)
{
    // The last colon splits "N:10:3000" into "N:10" and "3000".
    const auto last = text.rfind(':');
    if (last == std::string_view::npos)
        return std::nullopt;
    const auto request = ParseCountedFault(text.substr(0, last), false);
    const auto delay = ParsePositive(text.substr(last + 1), MaxDelayMs);
    if (!request || !delay)
        return std::nullopt;
    return TLateFault{*request, *delay};
}

bool ParseSilentSet(std::string_view text, TFaultSettings &settings)
{
    if (text.empty())
        return false;
    // The exact word is taken first, so 'a' and 'l' as letters need another spelling, such as
    // "al".
    if (text == "all") {
        settings.SilentAll = true;
        return true;
    }
    if (text.find(':') != std::string_view::npos) {
        const auto request = ParseCountedFault(text, false);
        if (!request)
            return false;
        settings.SilentAt.push_back(*request);
        return true;
    }
    for (char c : text)
        settings.Silent.insert(static_cast<std::uint8_t>(c));
    return true;
}
