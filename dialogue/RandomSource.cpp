/*
 * Reads the clock once, at construction; each later character code only advances that same engine.
 */
#include "dialogue/RandomSource.h"

#include <chrono>

TClockSeededRandom::TClockSeededRandom()
    : FEngine(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()))
{
}

std::uint8_t TClockSeededRandom::NextCharCode()
{
    return static_cast<std::uint8_t>(FCode(FEngine));
}
