#pragma once
// The device dialogue over a bare descriptor: the same packets and the same
// answer rule as the windows, with no Qt between the bytes and the sequence.
// It is the baseline the benchmark compares the windows against.

#include "dialogue/DeviceLine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TLPacket;

class TRawLine : public TDeviceLine {
public:
    explicit TRawLine(const std::string &path, std::uint16_t address = 0x9049);
    ~TRawLine() override;
    TRawLine(const TRawLine &) = delete;
    TRawLine &operator=(const TRawLine &) = delete;

    bool IsOpen() const { return FDescriptor >= 0; }

    std::string Exchange(const std::string &command) override;
    void ClearLog() override {}
    void AppendLog(const std::string &) override {}
    void ProgressClear() override {}
    void ProgressStep() override {}
    void SetLineSpeed(std::uint32_t bitsPerSecond) override;

    // The time the bytes of all exchanges so far take on the wire: each
    // request with its prefix and each answer with its 0x00, 10 bits a byte
    // at the speed of its exchange.
    double WireSeconds() const { return FWireSeconds; }

private:
    int FDescriptor = -1;
    std::uint16_t FAddress;
    std::uint32_t FSpeed = 9600;
    double FWireSeconds = 0;
    std::unique_ptr<TLPacket> FSend;
    std::unique_ptr<TLPacket> FReceive;
};
