#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

// After every frame the shadows reach from the camera to the target and a
// little beyond: the scene's lights draw shadows out to that distance.
class ShadowScaler : public engine::Component {
public:
    engine::Transform* target = nullptr;
    float extraDistance = 3.0f;
    engine::Camera* sourceCamera = nullptr;

    void LateUpdate() override;
};

} // namespace korvan
