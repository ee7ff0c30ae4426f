#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// The device's quality level: the local setting "QualitySetting" picks a
// row of the quality table (target frame rate, level-of-detail bias) when
// the scene starts (the front end and the game scene hold one), in a scene
// that holds a render-target camera.
class DeviceIdentifier : public engine::Component {
public:
    enum Quality { VERY_LOW_QUALITY = 0, LOW_QUALITY, MID_QUALITY, HIGH_QUALITY, VERY_HIGH_QUALITY };

    static constexpr const char* QUALITY_SETTING = "QualitySetting";

    struct Row {
        int targetFrameRate;
        float lodBias;
    };
    static constexpr Row QUALITY_TABLE[5] = {{30, 0.4f}, {30, 0.6f}, {30, 0.8f}, {60, 0.9f}, {60, 1.0f}};

    // Applies the row of `quality`; any other value, or a scene without a
    // render-target camera, changes nothing (false).
    static bool SetQualityLevel(int quality);

    void Start() override;

    // The scene's quality objects: the render-target camera (scaling off),
    // then the switch that applies the setting when it starts.
    static void AddToScene();
};

} // namespace korvan
