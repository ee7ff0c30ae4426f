/*
 * Builds vertex and index lists for rounded rectangles and circles, and computes the smoothing
 * window for distance-field images. Both builders clear the mesh, quantize the colour once and
 * append pieces with their own vertices, so nothing is shared between neighbours. Rounded
 * rectangles are assembled from quads through AddQuad, while circles write their triangles
 * directly.
 */
#include "ui/UIShapeMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Mathf.h"

namespace korvan {

// For size 100 × 40 and a centred pivot, corner 1 is (-50, 20). Values of k outside 0 to 2 give
// the bottom-right corner.
glm::vec2 UIShapeMesh::Corner(const Rect& rect, int k)
{
    glm::vec2 lo = rect.min();
    glm::vec2 hi = rect.max();
    switch (k) {
    case 0:
        return {lo.x, lo.y};
    case 1:
        return {lo.x, hi.y};
    case 2:
        return {hi.x, hi.y};
    default:
        return {hi.x, lo.y};
    }
}

glm::vec2 UIShapeMesh::CornerSide(int k)
{
    // Left corners point left, bottom corners point down: fixed by the
    // corner, not by the sign of its coordinates (which is 0 on a side
    // through the pivot).
    switch (k) {
    case 0:
        return {-1.0f, -1.0f};
    case 1:
        return {-1.0f, 1.0f};
    case 2:
        return {1.0f, 1.0f};
    default:
        return {1.0f, -1.0f};
    }
}

engine::Color UIShapeMesh::Quantize(const engine::Color& colour)
{
    return colour.ToColor32().ToColor();
}

void UIShapeMesh::AddQuad(Mesh& mesh, const std::array<glm::vec2, 4>& points, const std::array<glm::vec2, 4>& uvs,
                          const engine::Color& colour)
{
    auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (int j = 0; j < 4; ++j) {
        engine::UIVertex v;
        v.position = {points[j].x, points[j].y, 0.0f};
        v.color = colour;
        v.uv0 = uvs[j];
        mesh.vertices.push_back(v);
    }
    // Points given counter-clockwise produce clockwise triangles. The indices are relative to
    // base: a second quad gets 4, 6, 5 and 4, 7, 6.
    const uint32_t tris[6] = {0, 2, 1, 0, 3, 2};
    for (uint32_t t : tris)
        mesh.indices.push_back(base + t);
}

float UIShapeMesh::ValidateCorner(float radius, const Rect& rect)
{
    // A radius of 30 on 100 × 40 becomes 20, so two neighbouring arcs can meet but not cross.
    // Sides must not be negative, as std::clamp needs its upper bound to be at least the lower.
    return std::clamp(radius, 0.0f, std::min(rect.size.x, rect.size.y) * 0.5f);
}

void UIShapeMesh::BuildRoundedRect(Mesh& mesh, const Rect& rect, const RoundedRect& shape, const engine::Color& colour)
{
    mesh.Clear();
    const engine::Color c = Quantize(colour);
    const float w = rect.size.x;
    const float h = rect.size.y;
    // At least one step, since n divides the angle below; a single step cuts the corner straight.
    const int n = std::max(shape.cornerResolution, 1);
    const bool B = shape.border;
    const auto& r = shape.cornerRadii;
    // A zero side would divide by zero, so that axis takes the middle, 0.5.
    auto uvOf = [w, h](glm::vec2 p) {
        return glm::vec2(w != 0.0f ? p.x / w : 0.0f, h != 0.0f ? p.y / h : 0.0f) + glm::vec2(0.5f);
    };
    auto quad = [&](std::array<glm::vec2, 4> p) {
        AddQuad(mesh, p, {uvOf(p[0]), uvOf(p[1]), uvOf(p[2]), uvOf(p[3])}, c);
    };

    // 1. Corners.
    for (int k = 0; k < 4; ++k) {
        const float R = r[k];
        const glm::vec2 s = CornerSide(k);
        // The arc's centre, moved inward by R on both axes: corner (50, 20) with R = 10 gives (40,
        // 10).
        const glm::vec2 O = Corner(rect, k) - s * R;
        glm::vec2 prevOuter(R, 0.0f);
        glm::vec2 prevInner(R - shape.borderSize, 0.0f);
        // At i = 0 all four points lie on one horizontal line, so that quad has no area; it
        // replaces the starting values with the first arc point on this corner's own side.
        for (int i = 0; i <= n; ++i) {
            float theta = static_cast<float>(i) * (90.0f / static_cast<float>(n)) * engine::Mathf::Deg2Rad;
            glm::vec2 d(std::cos(theta) * s.x, std::sin(theta) * s.y);
            glm::vec2 P = R * d;
            // When filled, the inner point is the centre, so each quad shrinks to a single slice.
            // With a border wider than R the factor turns negative and the point falls beyond the
            // centre, towards the rectangle's inside.
            glm::vec2 Q = B ? (R - shape.borderSize) * d : glm::vec2(0.0f);
            quad({prevOuter + O, P + O, Q + O, prevInner + O});
            prevOuter = P;
            prevInner = Q;
        }
    }

    // 2. Edge strips, in rectangle coordinates (origin bottom-left).
    const glm::vec2 shift = rect.pivot * rect.size;
    auto strip = [&](float x0, float y0, float x1, float y1) {
        quad({glm::vec2(x0, y0) - shift, glm::vec2(x1, y0) - shift, glm::vec2(x1, y1) - shift,
              glm::vec2(x0, y1) - shift});
    };
    // Strip thickness is the border width for an outline and corner k's radius when filled. Filled
    // strips and the middle meet without gaps for unequal radii too: with 100 × 40 and only r[0] =
    // 10, the left strip covers x 0..10, y 10..40, the bottom strip has no height, and the middle
    // covers x 10..100, y 0..40.
    auto b = [&](int k) { return B ? shape.borderSize : r[k]; };
    strip(0.0f, r[0], b(0), h - r[1]);
    strip(r[1], h - b(1), w - r[2], h);
    strip(w - b(2), r[3], w, h - r[2]);
    strip(r[0], 0.0f, w - r[3], b(3));

    // 3. The middle of a filled shape.
    if (!B)
        strip(r[0], r[3], w - r[2], h - r[1]);
}

void UIShapeMesh::BuildCircle(Mesh& mesh, const Rect& rect, const Circle& shape, const engine::Color& colour)
{
    mesh.Clear();
    const engine::Color c = Quantize(colour);
    const float R = std::min(rect.size.x, rect.size.y) * 0.5f;
    // The border is a fraction here, not a length: R = 20 with 0.25 gives an inner radius of 15.
    const float Rin = R * (1.0f - shape.borderSize);
    const int n =
        std::max(static_cast<int>(std::floor(shape.fillAmount * static_cast<float>(shape.resolution))), 1);
    // Derived from the rounded-down n, so the last step ends exactly at the fill angle: resolution
    // 10 at fill 0.25 gives 2 steps of 45 degrees, not 36. Zero fill gives one step without area.
    const float step = shape.fillAmount * 360.0f / static_cast<float>(n);
    // In the order of pts below: previous outer, next outer, next inner, previous inner. A filled
    // slice uses the first three.
    static const std::array<glm::vec2, 4> segmentUvs{glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0),
                                                     glm::vec2(0, 0)};
    auto fillUv = [R](glm::vec2 p) {
        return R != 0.0f ? (p / R + glm::vec2(1.0f)) * 0.5f : glm::vec2(0.5f);
    };

    glm::vec2 prevOuter(R, 0.0f);
    glm::vec2 prevInner(Rin, 0.0f);
    for (int i = 1; i <= n; ++i) {
        float theta = static_cast<float>(i) * step * engine::Mathf::Deg2Rad;
        glm::vec2 d(std::cos(theta), std::sin(theta));
        glm::vec2 P = R * d;
        glm::vec2 Q = shape.border ? Rin * d : glm::vec2(0.0f);
        const std::array<glm::vec2, 4> pts{prevOuter, P, Q, prevInner};
        const int count = shape.border ? 4 : 3;
        // Each step starts new vertices, because with segmentTexture the point two steps share
        // needs a different uv0 in each.
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (int j = 0; j < count; ++j) {
            engine::UIVertex v;
            v.position = {pts[j].x, pts[j].y, 0.0f};
            v.color = c;
            v.uv0 = shape.segmentTexture ? segmentUvs[j] : fillUv(pts[j]);
            mesh.vertices.push_back(v);
        }
        mesh.indices.insert(mesh.indices.end(), {base, base + 2, base + 1});
        if (shape.border)
            mesh.indices.insert(mesh.indices.end(), {base, base + 3, base + 2});
        prevOuter = P;
        prevInner = Q;
    }
}

// Diagonals 64 and 128 with both scales 1 give 64 × 0.125 / 128 = 0.0625; a rectangle diagonal of
// 8 would give 1 and is capped at 0.49.
float UIShapeMesh::SdfHalfWindow(float spriteDiagonal, float rectDiagonal, float canvasScale, float antiAliasScale)
{
    float denominator = canvasScale * rectDiagonal * antiAliasScale;
    // Written as a negation so that NaN takes this branch as well.
    if (!(denominator > 0.0f))
        return SDF_AA_MAX;
    return std::min(SDF_AA_MAX, spriteDiagonal * SDF_SOFTNESS / denominator);
}

} // namespace korvan
