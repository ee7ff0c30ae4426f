#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Camera;
}

namespace korvan {

// At start, gives its camera the field of view (or orthographic size) for
// the screen's shape: narrower screens than 3:2 get the 4:3 values.
class AspectRatioFOV : public engine::Component {
public:
    engine::Camera* cam = nullptr;
    bool isOrtho = false;
    float defaultOrthoSize = 5.0f;
    float fourThreeOrthoSize = 6.0f;
    float defaultFOV = 39.0f;
    float fourThreeFOV = 50.0f;
    float aspect = 0.0f;

    // Applies the values for an aspect (width / height).
    void Apply(float aspectRatio);

    void Start() override;
};

} // namespace korvan
