#pragma once
// Where the characters of the "L" request come from; tests give their own.

#include <cstdint>
#include <random>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // One character code of the "L" data, 0 to 254.
    virtual std::uint8_t NextCharCode() = 0;
};

// The default: a Mersenne twister seeded from the clock at construction.
class TClockSeededRandom final : public TRandomSource {
public:
    TClockSeededRandom();
    std::uint8_t NextCharCode() override;

private:
    std::mt19937 FEngine;
    std::uniform_int_distribution<int> FCode{0, 254};
};
