#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace korvan {

class Lookat;

// Sets its camera's field of view after every frame so that a fixed
// height around the target fills the frame, within bounds.
class DynamicFOV : public engine::Component {
public:
    float fovHeight = 2.0f;
    float minFov = 35.0f;
    float maxFov = 65.0f;
    engine::Camera* myCamera = nullptr;
    Lookat* lookAt = nullptr;
    engine::Transform* target = nullptr;
    engine::Transform* xForm = nullptr;

    // The field of view for a target at forward depth `depth`: behind the
    // camera (below 0) the tightest, at 0 the widest.
    float FieldOfViewAt(float depth) const;
    void UpdatFieldOfView();

    void Awake() override;
    void LateUpdate() override;
};

} // namespace korvan
