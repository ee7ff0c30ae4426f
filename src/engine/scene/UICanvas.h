#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/base/Color.h"

namespace engine {

class Texture;

// One vertex of a UI mesh.
struct UIVertex {
    glm::vec3 position{0.0f};
    Color color = Color::White();
    glm::vec2 uv0{0.0f};
    glm::vec2 uv1{0.0f};
    glm::vec3 normal{0.0f, 0.0f, -1.0f};
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

// A picture made at run time (a font's glyph atlas, a background-loaded
// image, a render target read back) that a draw item can use instead of a
// packaged texture. Canvases upload it once per `version`: whoever changes the
// pixels raises the version.
struct UITexture {
    int width = 0;
    int height = 0;
    // width × height × 4 bytes, RGBA, rows from the top.
    std::vector<uint8_t> rgba;
    uint64_t version = 0;
    // Sample with filtering (glyphs and pictures) or nearest (pixel art).
    bool filtered = true;
};

// One batch the UI layer hands the canvas: a mesh in canvas pixels, its
// texture (a resource path, empty for none), placement and draw order.
struct UIDrawItem {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::string texture;
    // When set, drawn with this picture instead of `texture`.
    std::shared_ptr<const UITexture> image;
    // When set (and no image is), drawn with this GPU texture as it stands
    // when the canvas draws: a render texture a camera fills every frame.
    std::shared_ptr<const Texture> liveTexture;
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
