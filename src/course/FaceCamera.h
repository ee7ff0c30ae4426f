#pragma once

#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Transform;
}

namespace korvan {

// Keeps a flat object turned like the follow camera.
class FaceCamera : public engine::Component {
public:
    // The follow camera's camera transform, installed by the follow camera.
    static engine::Hook<engine::Transform*()> followCamera;

    engine::Ref<engine::Transform> targetCamera;

    void Start() override;
    void LateUpdate() override;
};

} // namespace korvan
