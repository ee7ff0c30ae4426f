#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

namespace korvan {

// Aims its node at a target (or at the target's position plus an offset)
// when enabled and after every frame.
class Lookat : public engine::Component {
public:
    engine::Transform* target = nullptr;
    bool useOffset = false;
    glm::vec3 offset{0.0f};
    engine::Transform* xForm = nullptr;

    void Aim();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
};

} // namespace korvan
