#include "ui/UIShapeMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using korvan::UIShapeMesh;
using Mesh = UIShapeMesh::Mesh;
using Rect = UIShapeMesh::Rect;

float TriangleArea(const Mesh& m, size_t t)
{
    glm::vec3 a = m.vertices[m.indices[t]].position;
    glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

float MeshArea(const Mesh& m)
{
    float area = 0.0f;
    for (size_t t = 0; t < m.indices.size(); t += 3)
        area += TriangleArea(m, t);
    return area;
}

void ExpectAt(const Mesh& m, size_t i, float x, float y)
{
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_NEAR(m.vertices[i].position.x, x, 1e-4f);
    EXPECT_NEAR(m.vertices[i].position.y, y, 1e-4f);
}

TEST(UIShapeMeshTest, RoundedRectVertexOrderOfTheFirstCornerAndItsQuadIndices)
{
    Mesh m;
    UIShapeMesh::RoundedRect shape;
    shape.cornerRadii = {10, 10, 10, 10};
    shape.cornerResolution = 1;
    UIShapeMesh::BuildRoundedRect(m, Rect{{60, 40}, {0.5f, 0.5f}}, shape, engine::Color::White());
    // Corner 0 (bottom-left at (-30, -20)), centre O = (-20, -10).
    // Step 0: previous outer (R, 0), P = (-R, 0), Q = 0, previous inner (R - 0.5, 0); each plus O.
    ExpectAt(m, 0, -10, -10);
    ExpectAt(m, 1, -30, -10);
    ExpectAt(m, 2, -20, -10);
    ExpectAt(m, 3, -10.5f, -10);
    // Step 1 (90 degrees): from (-R, 0) to (0, -R) around O.
    ExpectAt(m, 4, -30, -10);
    ExpectAt(m, 5, -20, -20);
    ExpectAt(m, 6, -20, -10);
    ExpectAt(m, 7, -20, -10);
    // Quads: (a, c, b), (a, d, c) counted from the quad's first vertex.
    const uint32_t expected[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m.indices[static_cast<size_t>(i)], expected[i]);
    // 4 corners × 2 quads, 4 strips and the middle.
    EXPECT_EQ(m.vertices.size(), (4u * 2u + 5u) * 4u);
    // The left strip follows the corners: (0, r0)..(b0, h - r1), shifted by the pivot.
    size_t left = 4 * 2 * 4;
    ExpectAt(m, left + 0, -30, -10);
    ExpectAt(m, left + 1, -20, -10);
    ExpectAt(m, left + 2, -20, 10);
    ExpectAt(m, left + 3, -30, 10);
    // uv0 = local / size + 0.5.
    EXPECT_NEAR(m.vertices[1].uv0.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.vertices[1].uv0.y, 0.25f, 1e-5f);
}

TEST(UIShapeMeshTest, RoundedRectCornersStayInsideForEveryPivot)
{
    // The shape's area is the rectangle less (4 - pi) r^2 when the pieces
    // tile it; a corner placed outside adds area and vertices off the shape.
    const glm::vec2 pivots[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {0, 1}, {1, 0}, {0.25f, 0.8f}};
    for (glm::vec2 pivot : pivots) {
        SCOPED_TRACE(testing::Message() << "pivot " << pivot.x << ", " << pivot.y);
        Rect rect{{60, 40}, pivot};
        Mesh m;
        UIShapeMesh::RoundedRect shape;
        shape.cornerRadii = {8, 8, 8, 8};
        shape.cornerResolution = 256;
        UIShapeMesh::BuildRoundedRect(m, rect, shape, engine::Color::White());
        for (const auto& v : m.vertices) {
            EXPECT_GE(v.position.x, rect.min().x - 1e-3f);
            EXPECT_LE(v.position.x, rect.max().x + 1e-3f);
            EXPECT_GE(v.position.y, rect.min().y - 1e-3f);
            EXPECT_LE(v.position.y, rect.max().y + 1e-3f);
        }
        EXPECT_NEAR(MeshArea(m), 60.0f * 40.0f - (4.0f - 3.14159265f) * 64.0f, 0.5f);
    }
}

TEST(UIShapeMeshTest, RoundedRectEdgeCases)
{
    Rect rect{{60, 40}, {0.5f, 0.5f}};
    // Radii 0: a plain rectangle; the corner quads have no area.
    Mesh plain;
    UIShapeMesh::BuildRoundedRect(plain, rect, {}, engine::Color::White());
    EXPECT_NEAR(MeshArea(plain), 2400.0f, 1e-3f);

    // Border 2 with radii 10: the corner ring runs from radius 10 to 8.
    Mesh ring;
    UIShapeMesh::RoundedRect border;
    border.cornerRadii = {10, 10, 10, 10};
    border.border = true;
    border.borderSize = 2;
    border.cornerResolution = 4;
    UIShapeMesh::BuildRoundedRect(ring, rect, border, engine::Color::White());
    EXPECT_EQ(ring.vertices.size(), (4u * 5u + 4u) * 4u); // no middle
    glm::vec2 centre(-20, -10);
    glm::vec3 outer = ring.vertices[4 + 1].position; // P of step 1
    glm::vec3 inner = ring.vertices[4 + 2].position; // Q of step 1
    EXPECT_NEAR(glm::length(glm::vec2(outer) - centre), 10.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(inner) - centre), 8.0f, 1e-4f);

    // Resolution 0 counts as 1: a bevel of two quads per corner.
    Mesh bevel;
    UIShapeMesh::RoundedRect coarse;
    coarse.cornerRadii = {10, 10, 10, 10};
    coarse.cornerResolution = 0;
    UIShapeMesh::BuildRoundedRect(bevel, rect, coarse, engine::Color::White());
    EXPECT_EQ(bevel.vertices.size(), (4u * 2u + 5u) * 4u);
    EXPECT_NEAR(MeshArea(bevel), 2400.0f - 4 * 50.0f, 1e-3f);

    // Radii clamp to half the shorter side.
    EXPECT_EQ(UIShapeMesh::ValidateCorner(100.0f, rect), 20.0f);
    EXPECT_EQ(UIShapeMesh::ValidateCorner(-3.0f, rect), 0.0f);
}

struct CircleCase {
    const char* name;
    glm::vec2 size;
    float fill;
    int resolution;
    bool border;
    float borderSize;
    size_t vertices;
    glm::vec2 lastOuter; // P of the last step
    float innerRadius;   // of the last step's Q (border only)
};

TEST(UIShapeMeshTest, CircleTable)
{
    const CircleCase cases[] = {
        {"quarter sector", {100, 100}, 0.25f, 32, false, 0.5f, 8u * 3u, {0, 50}, 0},
        {"no fill: one zero step", {100, 100}, 0.0f, 32, false, 0.5f, 3u, {50, 0}, 0},
        {"radius from the shorter side", {100, 50}, 1.0f, 4, false, 0.5f, 4u * 3u, {25, 0}, 0},
        {"half ring", {100, 100}, 1.0f, 8, true, 0.5f, 8u * 4u, {50, 0}, 25},
        {"zero-width ring", {100, 100}, 0.5f, 8, true, 0.0f, 4u * 4u, {-50, 0}, 50},
        {"full-width ring", {100, 100}, 1.0f, 8, true, 1.0f, 8u * 4u, {50, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        UIShapeMesh::Circle shape;
        shape.fillAmount = c.fill;
        shape.resolution = c.resolution;
        shape.border = c.border;
        shape.borderSize = c.borderSize;
        UIShapeMesh::BuildCircle(m, Rect{c.size, {0.5f, 0.5f}}, shape, engine::Color::White());
        ASSERT_EQ(m.vertices.size(), c.vertices);
        size_t per = c.border ? 4 : 3;
        size_t last = m.vertices.size() - per;
        ExpectAt(m, last + 1, c.lastOuter.x, c.lastOuter.y);
        if (c.border) {
            glm::vec3 q = m.vertices[last + 2].position;
            EXPECT_NEAR(glm::length(glm::vec2(q)), c.innerRadius, 1e-3f);
        }
        EXPECT_EQ(m.indices.size(), (c.vertices / per) * (c.border ? 6u : 3u));
    }
}

TEST(UIShapeMeshTest, CircleIsCentredOnThePivotAndTexturesPerStep)
{
    Mesh m;
    UIShapeMesh::Circle shape;
    shape.resolution = 4;
    UIShapeMesh::BuildCircle(m, Rect{{100, 100}, {0, 0}}, shape, engine::Color::White());
    // First step: (R, 0), (0, R), centre; triangle (0, 2, 1).
    ExpectAt(m, 0, 50, 0);
    ExpectAt(m, 1, 0, 50);
    ExpectAt(m, 2, 0, 0);
    EXPECT_EQ(m.indices[0], 0u);
    EXPECT_EQ(m.indices[1], 2u);
    EXPECT_EQ(m.indices[2], 1u);
    EXPECT_NEAR(m.vertices[0].uv0.x, 1.0f, 1e-5f); // fill: (p / R + 1) / 2
    EXPECT_NEAR(m.vertices[0].uv0.y, 0.5f, 1e-5f);

    shape.segmentTexture = true;
    shape.border = true;
    UIShapeMesh::BuildCircle(m, Rect{{100, 100}, {0, 0}}, shape, engine::Color::White());
    const glm::vec2 fixed[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (size_t j = 0; j < 8; ++j)
        EXPECT_EQ(m.vertices[j].uv0, fixed[j % 4]);
}

TEST(UIShapeMeshTest, ColourIsStoredInEightBits)
{
    Mesh m;
    UIShapeMesh::BuildCircle(m, Rect{{10, 10}, {0.5f, 0.5f}}, {}, engine::Color(0.5f, 0.25f, 1.0f, 0.3f));
    EXPECT_EQ(m.vertices[0].color, engine::Color(128 / 255.0f, 64 / 255.0f, 1.0f, 77 / 255.0f));
}

TEST(UIShapeMeshTest, SdfWindowNarrowsAsTheSpriteGrows)
{
    float spriteDiagonal = std::sqrt(128.0f * 128.0f * 2.0f);
    float rectDiagonal = std::sqrt(64.0f * 64.0f * 2.0f);
    float half = UIShapeMesh::SdfHalfWindow(spriteDiagonal, rectDiagonal, 2.0f, 1.0f);
    EXPECT_NEAR(half, 0.125f, 1e-5f);
    EXPECT_NEAR(UIShapeMesh::SDF_EDGE - half, 0.375f, 1e-5f);
    EXPECT_EQ(UIShapeMesh::SdfHalfWindow(spriteDiagonal, 1.0f, 1.0f, 1.0f), 0.49f);
    EXPECT_EQ(UIShapeMesh::SdfHalfWindow(spriteDiagonal, 0.0f, 1.0f, 1.0f), 0.49f);
}

} // namespace
