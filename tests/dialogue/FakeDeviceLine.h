#pragma once
// A device line that records every call in order and answers from a script:
// "0" unless an override names the request.

#include "dialogue/DeviceLine.h"
#include "dialogue/RandomSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

enum class TCallKind { Exchange, ClearLog, AppendLog, ProgressClear, ProgressStep, SetLineSpeed };

struct TLineCall {
    TCallKind Kind;
    std::string Text;  // the command or the log line
    std::uint32_t Speed = 0;
};

// The Occurrence-th request (1-based; 0: every one) that starts with Prefix
// gets Answer, or throws when Throws is set; the first that applies wins.
struct TAnswerOverride {
    std::string Prefix;
    std::size_t Occurrence = 0;
    std::string Answer;
    bool Throws = false;
};

class TFakeDeviceLine final : public TDeviceLine {
public:
    explicit TFakeDeviceLine(std::vector<TAnswerOverride> overrides = {})
        : FOverrides(std::move(overrides)), FSeen(FOverrides.size(), 0)
    {
    }

    bool ThrowOnProgressStep = false;
    std::vector<TLineCall> Calls;

    std::string Exchange(const std::string &command) override
    {
        Calls.push_back({TCallKind::Exchange, command});
        std::string answer = "0";
        bool throws = false;
        bool chosen = false;  // the first override that applies wins
        for (std::size_t i = 0; i < FOverrides.size(); ++i) {
            const TAnswerOverride &o = FOverrides[i];
            if (command.rfind(o.Prefix, 0) != 0)
                continue;
            ++FSeen[i];
            if (!chosen && (o.Occurrence == 0 || o.Occurrence == FSeen[i])) {
                answer = o.Answer;
                throws = o.Throws;
                chosen = true;
            }
        }
        if (throws)
            throw std::runtime_error("line lost");
        return answer;
    }
    void ClearLog() override { Calls.push_back({TCallKind::ClearLog, {}}); }
    void AppendLog(const std::string &line) override { Calls.push_back({TCallKind::AppendLog, line}); }
    void ProgressClear() override { Calls.push_back({TCallKind::ProgressClear, {}}); }
    void ProgressStep() override
    {
        Calls.push_back({TCallKind::ProgressStep, {}});
        if (ThrowOnProgressStep)
            throw std::logic_error("banner gone");
    }
    void SetLineSpeed(std::uint32_t bitsPerSecond) override
    {
        Calls.push_back({TCallKind::SetLineSpeed, {}, bitsPerSecond});
    }
    // The update's reports, apart from the calls: each step with the number
    // of exchanges before it, and each confirmed-block count.
    void StepEntered(TUpdateStep step) override { Steps.push_back({step, Exchanges().size()}); }
    void BlockConfirmed(std::uint32_t confirmed) override { Confirmed.push_back(confirmed); }
    std::vector<std::pair<TUpdateStep, std::size_t>> Steps;
    std::vector<std::uint32_t> Confirmed;

    std::vector<std::string> Texts(TCallKind kind) const
    {
        std::vector<std::string> texts;
        for (const TLineCall &c : Calls)
            if (c.Kind == kind)
                texts.push_back(c.Text);
        return texts;
    }
    std::vector<std::string> Exchanges() const { return Texts(TCallKind::Exchange); }
    std::vector<std::string> LogLines() const { return Texts(TCallKind::AppendLog); }
    std::vector<std::uint32_t> Speeds() const
    {
        std::vector<std::uint32_t> speeds;
        for (const TLineCall &c : Calls)
            if (c.Kind == TCallKind::SetLineSpeed)
                speeds.push_back(c.Speed);
        return speeds;
    }
    std::size_t Count(TCallKind kind) const { return Texts(kind).size(); }
    std::size_t CountExchanges(char letter) const
    {
        std::size_t n = 0;
        for (const std::string &c : Exchanges())
            if (!c.empty() && c[0] == letter)
                ++n;
        return n;
    }

private:
    std::vector<TAnswerOverride> FOverrides;
    std::vector<std::size_t> FSeen;
};

// Hands out the given codes in turn, then repeats the last one.
class TScriptedRandom final : public TRandomSource {
public:
    explicit TScriptedRandom(std::vector<std::uint8_t> codes) : FCodes(std::move(codes)) {}
    std::uint8_t NextCharCode() override
    {
        const std::uint8_t code = FCodes[std::min(FNext, FCodes.size() - 1)];
        ++FNext;
        return code;
    }

private:
    std::vector<std::uint8_t> FCodes;
    std::size_t FNext = 0;
};
