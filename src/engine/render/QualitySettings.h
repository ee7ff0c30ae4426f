#pragma once

namespace engine {

// Rendering quality chosen by the game (from the player's quality setting).
class QualitySettings {
public:
    // Multiplies every object's size on screen when level-of-detail groups
    // choose their level: below 1 lower detail shows sooner. Kept above 0.
    static float lodBias();
    static void SetLodBias(float bias);
    // Levels below this are never shown (0: all levels).
    static int maximumLODLevel();
    static void SetMaximumLODLevel(int level);
    // Back to the defaults (bias 1, every level).
    static void Reset();
};

} // namespace engine
