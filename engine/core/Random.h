#pragma once

#include <cstdint>

namespace engine {

// Seeded uniform random numbers; the same seed gives the same sequence on every machine.
class Random {
public:
    static void InitState(uint64_t seed);
    // A whole number in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A number in [min, max].
    static float Range(float min, float max);
    static float value(); // [0, 1]

private:
    static uint64_t Next();
};

} // namespace engine
