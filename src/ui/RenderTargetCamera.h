#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Camera;
class RawImage;
} // namespace engine

namespace korvan {

// Renders the listed cameras into a texture of the screen's size scaled by
// a factor (a cheaper picture on slow devices), shown on a raw image. A
// scale of exactly 1 switches the feature off.
class RenderTargetCamera : public engine::Component {
public:
    static RenderTargetCamera* instance;

    bool test = false;
    std::vector<engine::Ref<engine::Camera>> targetCameras;
    engine::Ref<engine::RawImage> canvasImage;
    engine::RenderTextureRef target;
    glm::vec3 screenRes{0.0f};

    void UpdateTargetScale(float scale);
    engine::RenderTextureRef GetTarget() const { return target; }

    void Awake() override;
    void Start() override;
    void OnDisable() override { ReleaseTarget(); }
    void OnDestroy() override;

private:
    // Points every camera away from the target, then frees it.
    void ReleaseTarget();
};

} // namespace korvan
