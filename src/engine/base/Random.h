#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace engine {

// The engine's random source for the game's small choices (sound variants,
// crows, small movers, utilities): unseeded until a session is played from a
// seed. Main thread only.
class Random {
public:
    // A float in [0, 1], both ends included.
    static float Value();
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    // An integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Reseeds the source (a session played from a given seed, tests).
    static void InitState(uint32_t seed);

    // A source of its own for one kind of choice (the banners shown, the
    // missions drawn), so that its draws move none of the others: from the
    // seed InitState was given, mixed with `kind`, or unseeded before any.
    static std::mt19937 Stream(std::string_view kind);
};

} // namespace engine
