#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace korvan {

class ObjectPool;
class PowerupManager;
class ThemeInfo;

// The scene-level pieces of a run's set-up: the cameras' culling distances
// per layer, the saved head start, and warming a pool ahead of use.
struct RunSetup {
    struct CullDistance {
        const char* layer;
        float distance;
    };
    // Metres; every other layer is drawn to the camera's far plane.
    static constexpr CullDistance CULL_DISTANCES[] = {
        {"Destructible", 200.0f}, {"DestructibleSmall", 75.0f}, {"Shadow", 75.0f}, {"PickUp", 75.0f},
        {"Pedestrian", 100.0f},   {"Vehicle", 200.0f},          {"Debris", 150.0f}, {"Hazard", 150.0f},
    };
    static constexpr const char* HEAD_START_SETTING = "HeadStartPowerup";

    // The theme's fog and ambient light; a theme that overrides the
    // lighting turns and colours the main light; the global shader colour
    // back to white.
    static void ApplyLighting(const ThemeInfo* theme, engine::Transform* mainLights);

    // 32 distances, each layer of the table found by its name (a name the
    // layer table lacks is reported and left at the far plane).
    static std::vector<float> CullDistances();

    // The head start bought before the run: the powerup named by the local
    // setting runs for its longest duration and is recorded in the replay,
    // once; the setting is cleared. A name the powerup data set does not
    // know is ignored and cleared too. Returns the powerup started (empty
    // when none).
    static std::string ApplyHeadstart(PowerupManager* manager);

    // Takes up to `max` copies of template `name` out of the pool, each
    // activated and warmed with one generator seeded with `seed` (in
    // order), stopping at the first the pool cannot supply; then returns
    // them all. Returns how many were taken.
    static int Warm(ObjectPool& pool, std::string_view name, int max, int32_t seed);
};

} // namespace korvan
