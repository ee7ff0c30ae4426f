#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Camera;
class Light;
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

    // The lights are looked up again this often (frames): the scene's
    // lights are few and long-lived, the scene's objects many.
    static constexpr uint32_t LIGHT_LOOKUP_FRAMES = 60;

    void LateUpdate() override;

private:
    std::vector<engine::Ref<engine::Light>> lights_;
    uint32_t framesToLookup_ = 0;
};

} // namespace korvan
