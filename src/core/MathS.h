#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

namespace korvan {

// Range tests, circle sampling in the ground plane and random index picks.
// The random picks draw from the engine's unseeded source (engine::Random),
// so they are not rebuilt from a course seed. Main thread.
class MathS {
public:
    // min <= value <= max.
    static bool Within(int value, int min, int max) { return min <= value && value <= max; }
    static bool Within(float value, float min, float max) { return min <= value && value <= max; }
    static bool Within(uint8_t value, uint8_t min, uint8_t max) { return min <= value && value <= max; }
    // min < value < max.
    static bool Between(int value, int min, int max) { return min < value && value < max; }
    static bool Between(float value, float min, float max) { return min < value && value < max; }
    static bool Between(uint8_t value, uint8_t min, uint8_t max) { return min < value && value < max; }

    // sampleCount points (cos a, 0, sin a) × radius with a = 2π i / sampleCount.
    static std::vector<glm::vec3> GetSampledCircle(int sampleCount, float radius);
    // Fills the buffer the same way and returns it.
    static std::span<glm::vec3> GetSampledCircle(std::span<glm::vec3> buffer, float radius);

    // An index drawn with probability proportional to its chance: -1 for no
    // chances (or when every chance is 0 or less), 0 for one entry without
    // drawing. Entries whose chance is 0 or less are never picked.
    static int WeightedRandomIndex(std::span<const float> chances);
    // A uniform index of 0 .. length - 1 that is not in excludeAscending
    // (sorted ascending, no repeats, within range); -1 when none is left.
    static int RandomIndexExcluding(int length, std::span<const int> excludeAscending);
};

} // namespace korvan
