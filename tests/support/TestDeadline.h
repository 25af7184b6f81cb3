#pragma once
// How long a test waits for something that must happen. Only a failing test
// waits this long, so it is generous: a loaded 2-core machine running a
// sanitizer build must never reach it.

#include <chrono>

inline constexpr std::chrono::milliseconds MustHappenWithin{30'000};
inline constexpr int MustHappenWithinMs = static_cast<int>(MustHappenWithin.count());
