#pragma once

namespace engine {
class GameObject;
}

namespace korvan {

// The run's side of the sections' life: its shared counters start afresh
// (the instance limit, the crows' caw order, the destructibles' layers) and
// the scene gets its crow spawner.
class WorldLife {
public:
    static constexpr const char* CROW_SPAWNER_TEMPLATE = "Life/CrowSpawner";
    static constexpr const char* MATERIAL_SCROLL_TEMPLATE = "Life/MaterialScroll";

    // Called once the run's layers are named.
    static void Begin();
    static void ResetStatics();
    // The theme's weather on the rider object (below a holder, as the
    // weather wants its grandparent to be the rider object).
    static void AttachToRider(engine::GameObject& root);
    static constexpr const char* WEATHER_FOLDER = "Life/Weather/";
    static constexpr const char* WHEEL_EFFECT_TEMPLATE = "Life/WheelEffect";
    static constexpr const char* STREAKS_TEMPLATE = "Life/SpeedStreaks";
    static constexpr const char* SURFACE_AUDIO_FOLDER = "Life/Audio/Surface/";
};

} // namespace korvan
