#pragma once

#include "engine/scene/Component.h"

namespace korvan {

// Carries the scene's audio listener along with the camera that draws the
// scene (the follow camera, the action camera at a crash, the replay's),
// so 3D sounds are heard from where the player looks.
class CameraListener : public engine::Component {
public:
    void Awake() override;
    void LateUpdate() override;
    // Moves to the main camera now (nothing without one).
    void Follow();
};

} // namespace korvan
