#pragma once

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace engine {
class RawImage;
}

namespace korvan {

// Keeps a square texture undistorted on a raw image of any shape: the
// texture fills the shorter side and is centred along the longer one.
class RawImagePreserveAspect : public engine::Component {
public:
    engine::RawImage* image = nullptr;

    // The texture rectangle (x, y, width, height) for a rectangle's
    // width-to-height ratio; nullopt-like: the ratio 1 keeps `current`.
    static glm::vec4 UvRectFor(float ratio, const glm::vec4& current);

    void Update() override;
};

} // namespace korvan
