#pragma once
// A stand-in for the exchange core behind the flasher's seam, for tests
// only: each port gets a line that answers from a script, records what was
// sent, and can block in a wait for an answer the way a real line does,
// subscribed to the run's stop. The factory hands these out by port.

#include "tools/flash/FlashLink.h"
#include "tools/flash/FlashStop.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <stdexcept>

// What one scripted device does.
struct TFakeScript {
    // The Occurrence-th request (from 1) starting with Prefix is answered
    // Answer; none: every request gets "0".
    std::string FailPrefix;
    std::size_t FailOccurrence = 0;
    std::string FailAnswer = "1";
    // At the Occurrence-th request starting with this prefix: Before runs,
    // then the line waits (as for an answer that does not come) until the
    // stop or the deadline, and answers "??".
    std::string HangPrefix;
    std::size_t HangOccurrence = 0;
    std::function<void()> BeforeHang;
    // Runs before every exchange; for tests that tie devices together.
    std::function<void(const std::string &command)> OnExchange;
    std::uint32_t LateAnswers = 0;
    // An answer "??" is the line hanging up (with FailAnswer "??": a pulled cable).
    bool HangsUp = false;
    // Refuse to open, for the port reasons.
    TPortError OpenError = TPortError::None;
    int OpenErrno = 0;
    // The adapter's latency timer after the open; -1: none.
    int LatencyTimerMs = -1;
};

// What a scripted device saw; shared with the test, filled from its thread.
struct TFakeRecord {
    std::mutex Lock;
    std::vector<std::string> Commands;
    std::vector<std::uint32_t> Speeds;
    std::string Address;
    std::uint32_t OpenSpeed = 0;
    bool BeganUpdate = false;
    bool EndedUpdate = false;
    int Releases = 0;
    bool SentAfterRelease = false;
    bool HangEndedByStop = false;  // the wait woke for the stop, not its deadline

    std::size_t Count(char letter)
    {
        const std::lock_guard lock(Lock);
        std::size_t n = 0;
        for (const std::string &command : Commands)
            n += !command.empty() && command[0] == letter;
        return n;
    }
};

class TFakeLine final : public TDeviceLine {
public:
    TFakeLine(const TFakeScript &script, TFakeRecord &record) : FScript(script), FRecord(record) {}

    // The run's stop: the wait under way ends at once.
    void Wake()
    {
        const std::lock_guard lock(FWakeLock);
        FWoken = true;
        FWakeCome.notify_all();
    }

    std::string Exchange(const std::string &command) override
    {
        FLastAnswer = "??";  // also when the stop cuts the wait short
        FLastAnswer = AnswerOf(command);
        return FLastAnswer;
    }

private:
    std::string AnswerOf(const std::string &command)
    {
        if (FScript.OnExchange)
            FScript.OnExchange(command);
        std::size_t seenFail = 0;
        std::size_t seenHang = 0;
        {
            const std::lock_guard lock(FRecord.Lock);
            if (FRecord.Releases > 0)
                FRecord.SentAfterRelease = true;
            FRecord.Commands.push_back(command);
            for (const std::string &sent : FRecord.Commands) {
                seenFail += !FScript.FailPrefix.empty() && sent.rfind(FScript.FailPrefix, 0) == 0;
                seenHang += !FScript.HangPrefix.empty() && sent.rfind(FScript.HangPrefix, 0) == 0;
            }
        }
        if (!FScript.HangPrefix.empty() && command.rfind(FScript.HangPrefix, 0) == 0
            && seenHang == FScript.HangOccurrence) {
            if (FScript.BeforeHang)
                FScript.BeforeHang();
            bool woken = false;
            {
                std::unique_lock lock(FWakeLock);
                woken = FWakeCome.wait_for(lock, std::chrono::seconds(30), [this] { return FWoken; });
            }
            const std::lock_guard lock(FRecord.Lock);
            FRecord.HangEndedByStop = woken;
            // As the exchange core does once stopped: no answer, no more sending.
            if (woken)
                throw std::runtime_error("the line was stopped");
            return "??";
        }
        if (!FScript.FailPrefix.empty() && command.rfind(FScript.FailPrefix, 0) == 0
            && seenFail == FScript.FailOccurrence)
            return FScript.FailAnswer;
        return "0";
    }

public:
    void ClearLog() override {}
    void AppendLog(const std::string &) override {}
    void ProgressClear() override {}
    void ProgressStep() override {}
    void SetLineSpeed(std::uint32_t bitsPerSecond) override
    {
        const std::lock_guard lock(FRecord.Lock);
        FRecord.Speeds.push_back(bitsPerSecond);
    }
    bool PortClosedByHangUp() const override { return FScript.HangsUp && FLastAnswer == "??"; }
    const std::string &LastAnswer() const { return FLastAnswer; }

private:
    const TFakeScript &FScript;
    TFakeRecord &FRecord;
    std::mutex FWakeLock;
    std::condition_variable FWakeCome;
    bool FWoken = false;
    std::string FLastAnswer;
};

class TFakeLink final : public TFlashLink {
public:
    TFakeLink(const TFakeScript &script, TFakeRecord &record, TFlashStop &stop)
        : FScript(script),
          FRecord(record),
          FLine(script, record),
          FStopSubscription(stop.Subscribe([this] { FLine.Wake(); }))
    {
    }
    ~TFakeLink() override { Release(); }

    TDeviceLine &Line() override { return FLine; }
    void BeginUpdate() override
    {
        const std::lock_guard lock(FRecord.Lock);
        FRecord.BeganUpdate = true;
    }
    void EndUpdate() override
    {
        const std::lock_guard lock(FRecord.Lock);
        FRecord.EndedUpdate = true;
    }
    std::uint32_t LateAnswers() const override { return FScript.LateAnswers; }
    bool LastExchangeUnanswered() const override { return FLine.LastAnswer() == "??"; }
    void Release() override
    {
        if (FReleased)
            return;
        FReleased = true;
        FStopSubscription.Reset();
        const std::lock_guard lock(FRecord.Lock);
        ++FRecord.Releases;
    }

private:
    const TFakeScript &FScript;
    TFakeRecord &FRecord;
    TFakeLine FLine;
    TFlashStop::TSubscription FStopSubscription;
    bool FReleased = false;
};

// Scripts and records by port, as given on the command line. A port without
// a script answers "0" to everything.
class TFakeDevices {
public:
    TFakeScript &Script(const std::string &port) { return FScripts[port]; }
    TFakeRecord &Record(const std::string &port)
    {
        const std::lock_guard lock(FLock);
        auto &record = FRecords[port];
        if (!record)
            record = std::make_unique<TFakeRecord>();
        return *record;
    }

    TFlashLinkFactory Factory()
    {
        // Every script is in place before the run: the threads only read them.
        for (auto &[port, script] : FScripts)
            (void)Record(port);
        return [this](const TFlashLinkRequest &request) {
            TFlashLinkOpening opening;
            const auto found = FScripts.find(request.Port.Given);
            const TFakeScript &script = found != FScripts.end() ? found->second : FDefault;
            TFakeRecord &record = Record(request.Port.Given);
            if (script.OpenError != TPortError::None) {
                opening.Error = script.OpenError;
                opening.SystemError = script.OpenErrno;
                return opening;
            }
            {
                const std::lock_guard lock(record.Lock);
                record.Address = request.Address;
                record.OpenSpeed = request.BaudRate;
            }
            opening.LatencyTimerMs = script.LatencyTimerMs;
            opening.Link = std::make_unique<TFakeLink>(script, record, *request.Stop);
            return opening;
        };
    }

private:
    std::mutex FLock;
    const TFakeScript FDefault{};
    std::map<std::string, TFakeScript> FScripts;
    std::map<std::string, std::unique_ptr<TFakeRecord>> FRecords;
};
