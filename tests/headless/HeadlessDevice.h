#pragma once
// The device procedures' line over a headless line, as a flasher's device
// thread makes one: the exchange goes to the line, the log is kept.

#include "dialogue/DeviceLine.h"
#include "dialogue/HeadlessLine.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class THeadlessDevice final : public TDeviceLine {
public:
    explicit THeadlessDevice(THeadlessLine &line) : FLine(line) {}

    std::vector<std::string> Log;  // Windows-1251 lines
    std::uint32_t ProgressSteps = 0;
    std::vector<std::uint32_t> Speeds;
    std::atomic<std::uint32_t> Exchanges{0};  // begun, the one that was stopped included

    std::string Exchange(const std::string &command) override
    {
        ++Exchanges;
        return FLine.Exchange(command);
    }
    void ClearLog() override { Log.clear(); }
    void AppendLog(const std::string &line) override { Log.push_back(line); }
    void ProgressClear() override { ProgressSteps = 0; }
    void ProgressStep() override { ++ProgressSteps; }
    void SetLineSpeed(std::uint32_t bitsPerSecond) override
    {
        Speeds.push_back(bitsPerSecond);
        FLine.SetLineSpeed(bitsPerSecond);
    }

private:
    THeadlessLine &FLine;
};
