#pragma once
// Faults the simulated device can be told to show, and the per-request decision
// which of them hit the request at hand.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// The k-th request (1-based) of one command letter, or of all requests when
// Command is 0.
struct TCountedFault {
    std::uint8_t Command = 0;
    int Ordinal = 0;
};

struct TLateFault {
    TCountedFault Request;
    int DelayMs = 0;
};

struct TFaultSettings {
    std::vector<TCountedFault> Wrong;     // answered "1"
    std::set<std::uint8_t> Silent;        // never answered
    std::vector<TCountedFault> SilentAt;  // these requests alone go unanswered
    bool SilentAll = false;
    std::vector<TLateFault> Late;              // answered after a delay
    std::optional<TCountedFault> Hangup;       // the line goes down at this request
    std::vector<TCountedFault> Stray;          // a copy of the last answer comes first
    std::optional<TCountedFault> FloodDuring;  // the flood starts at this request
};

struct TFaultDecision {
    bool Hangup = false;  // drop the line instead of answering
    bool Silent = false;
    bool Wrong = false;
    int DelayMs = 0;
    bool Stray = false;        // repeat the last answer before this one
    bool FloodStarts = false;  // the flood goes out first, the answer behind it
};

class TFaultPlan {
public:
    explicit TFaultPlan(TFaultSettings settings);

    // Counts the request and says how it is to be treated.
    TFaultDecision OnRequest(std::uint8_t command);

private:
    static bool Hits(const TCountedFault &fault, std::uint8_t command, int ordinal, int total);

    TFaultSettings FSettings;
    std::map<std::uint8_t, int> FPerCommand;
    int FTotal = 0;
};

// "N:200" -> the 200th "N". With allowAll, a bare count ("5000") counts every request.
std::optional<TCountedFault> ParseCountedFault(std::string_view text, bool allowAll);
// "N:10:3000" -> the 10th "N", 3000 ms late.
std::optional<TLateFault> ParseLateFault(std::string_view text);
// "HLG" -> {'H','L','G'}; "all" sets SilentAll; "L:118" adds the 118th "L" alone.
bool ParseSilentSet(std::string_view text, TFaultSettings &settings);
