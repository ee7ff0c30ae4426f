#pragma once

#include <cstdint>

namespace engine {

// The engine's unseeded random source, for choices whose exact values need
// not be reproduced (sound variants, crows, small movers, utilities).
// Main thread only.
class Random {
public:
    // A float in [0, 1], both ends included.
    static float Value();
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    // An integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Reseeds the source (tests).
    static void InitState(uint32_t seed);
};

} // namespace engine
