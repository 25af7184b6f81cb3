#pragma once
// The device dialogue over a bare descriptor: one thread, no Qt, poll, read
// and write on the line, and the protocol core for the framing and the
// receiver. The same packets and the same answer rule as the windows; the
// floor the benchmark compares the windows and the flasher against.

#include "dialogue/DeviceLine.h"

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
    // The update's two speeds, 9600 and 57600 bit/s, and the other standard ones.
    void SetLineSpeed(std::uint32_t bitsPerSecond) override;

    // The time the bytes of all exchanges so far take on the wire: each
    // request with its prefix and each answer with its 0x00, 10 bits a byte
    // at the speed of its exchange.
    double WireSeconds() const { return FWireSeconds; }
    // The same for each exchange on its own, in order.
    const std::vector<double> &ExchangeWireSeconds() const { return FExchangeWireSeconds; }

private:
    int FDescriptor = -1;
    std::uint16_t FAddress;
    std::uint32_t FSpeed = 9600;
    double FWireSeconds = 0;
    std::vector<double> FExchangeWireSeconds;
    std::unique_ptr<TLPacket> FSend;
    std::unique_ptr<TLPacket> FReceive;
};
