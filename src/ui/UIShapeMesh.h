#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/scene/UICanvas.h"

namespace korvan {

// The vertex maths of the mesh-built UI shapes, over a plain vertex and
// index list. Coordinates are local to the graphic: origin at its pivot,
// x right, y up; the rectangle spans -pivot × size .. (1 - pivot) × size.
// Every vertex gets the colour in 8-bit precision and one texture
// coordinate (uv0).
class UIShapeMesh {
public:
    struct Mesh {
        std::vector<engine::UIVertex> vertices;
        std::vector<uint32_t> indices;
        void Clear()
        {
            vertices.clear();
            indices.clear();
        }
    };

    // A graphic's rectangle: size and pivot (0..1 on each axis).
    struct Rect {
        glm::vec2 size{0.0f};
        glm::vec2 pivot{0.5f};
        glm::vec2 min() const { return -pivot * size; }
        glm::vec2 max() const { return (glm::vec2(1.0f) - pivot) * size; }
    };

    struct RoundedRect {
        // Bottom-left, top-left, top-right, bottom-right.
        std::array<float, 4> cornerRadii{0, 0, 0, 0};
        int cornerResolution = 8;
        bool border = false;
        float borderSize = 0.5f;
    };

    struct Circle {
        int resolution = 32;
        float fillAmount = 1.0f;
        bool border = false;
        // Ring width as a fraction of the radius.
        float borderSize = 0.5f;
        // Each step shows the whole texture instead of its part of the square.
        bool segmentTexture = false;
    };

    // The corner k of a rectangle (0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right) and the outward signs of its two sides.
    static glm::vec2 Corner(const Rect& rect, int k);
    static glm::vec2 CornerSide(int k);

    // The colour as the mesh stores it (8 bits per channel).
    static engine::Color Quantize(const engine::Color& colour);

    // Appends a, b, c, d in that order and the triangles (a, c, b), (a, d, c).
    static void AddQuad(Mesh& mesh, const std::array<glm::vec2, 4>& points, const std::array<glm::vec2, 4>& uvs,
                        const engine::Color& colour);

    // Four corner arcs (n + 1 quads each, from the corner's horizontal side
    // to its vertical side), the four edge strips and, filled, the middle.
    // Each corner is placed on its own sides of the rectangle whatever the
    // pivot. uv0 = local position / size + (0.5, 0.5).
    static void BuildRoundedRect(Mesh& mesh, const Rect& rect, const RoundedRect& shape, const engine::Color& colour);

    // A disc, ring or sector of radius min(w, h) / 2 around the pivot, in
    // max(floor(fill × resolution), 1) steps counter-clockwise from +x.
    static void BuildCircle(Mesh& mesh, const Rect& rect, const Circle& shape, const engine::Color& colour);

    // A corner radius clamped to 0 .. min(w, h) / 2.
    static float ValidateCorner(float radius, const Rect& rect);

    // The half width of the anti-aliasing window of a distance-field image:
    // min(aaMax, spriteDiagonal × softness / (canvasScale × rectDiagonal ×
    // antiAliasScale)); aaMax when the denominator is not positive.
    static float SdfHalfWindow(float spriteDiagonal, float rectDiagonal, float canvasScale, float antiAliasScale);

    static constexpr float SDF_EDGE = 0.5f;
    static constexpr float SDF_SOFTNESS = 0.125f;
    static constexpr float SDF_AA_MAX = 0.49f;
};

} // namespace korvan
