#pragma once

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/base/Bounds.h"

namespace engine {

class Camera;

// One camera's view for one frame, as renderers see it while they add
// their draws: the matrices, the eye, the frustum and the layer limits.
struct RenderView {
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    bool orthographic = false;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Target size in pixels.
    int pixelWidth = 1;
    int pixelHeight = 1;
    int cullingMask = -1;
    // Per layer: 0 = the far plane, else objects of that layer farther than
    // this from the eye are not drawn.
    std::array<float, 32> layerCullDistances{};

    // Frustum planes (xyz normal pointing inwards, w offset): left, right,
    // bottom, top, near, far.
    std::array<glm::vec4, 6> planes{};

    // Sets viewProjection and the planes from view and projection.
    void UpdateDerived();
    // Whether a world box lies (partly) inside the frustum.
    bool Intersects(const Bounds& worldBounds) const;
    // Whether an object of this layer with these bounds is drawn: in the
    // culling mask, inside the frustum and within the layer's distance.
    bool IsVisible(int layer, const Bounds& worldBounds) const;
    // Distance used for sorting: along the view direction to the box centre.
    float SortDistance(const glm::vec3& worldPoint) const;
};

} // namespace engine
