#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Gradient;
class Mesh;
} // namespace engine

namespace korvan {

// The front end's stage dressing from the current theme's title record:
// the ground under "FrontEndCamera/Plates/Skyline/Ground" takes the ground
// gradient, the skyline and its image take the skyline material, and on a
// device with more than 1024 MB of memory the cloud effect and the
// background are created at their anchors ("Plates/Clouds", "Background").
class HomeManager : public engine::Component {
public:
    static constexpr const char* CAMERA = "FrontEndCamera";
    static constexpr int RICH_MEMORY_MB = 1024;

    // Whether the device shows the cloud effect and the background.
    static bool ShowsRichStage(int systemMemoryMB) { return systemMemoryMB > RICH_MEMORY_MB; }
    // Tints a ground mesh along its depth (nearest 0, farthest 1) by a
    // gradient, over the light already baked into its colours.
    static void ApplyGroundGradient(engine::Mesh& ground, const engine::Gradient& gradient);

    void Start() override;
};

} // namespace korvan
