#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/base/Color.h"

namespace engine {

// One vertex of a UI mesh.
struct UIVertex {
    glm::vec3 position{0.0f};
    Color color = Color::White();
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    glm::vec3 normal{0.0f, 0.0f, -1.0f};
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

// One batch the UI layer hands the canvas: a mesh in canvas pixels, its
// texture (a resource path, empty for none), placement and draw order.
struct UIDrawItem {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::string texture;
    glm::mat4 transform{1.0f};
    int sortingOrder = 0;
    // Clip rectangle in canvas pixels (x, y, width, height); zero size for none.
    glm::vec4 clipRect{0.0f};
};

// The UI canvas seam: the UI framework submits its meshes once per frame
// (between BeginFrame and EndFrame, which the frame loop calls around
// rendering); an implementation draws them over the scene.
class UICanvas {
public:
    virtual ~UICanvas() = default;
    // The canvas size in pixels.
    virtual glm::vec2 size() const = 0;
    virtual void BeginFrame() {}
    virtual void Submit(const UIDrawItem& item) = 0;
    virtual void EndFrame() {}
};

} // namespace engine
