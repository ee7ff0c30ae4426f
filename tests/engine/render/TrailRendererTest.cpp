/*
 * Checks the ribbons behind lines and trails as plain lists of points and vertices, without
 * drawing. The first test feeds points straight to LineStrip::Append and looks at the resulting
 * triangles. The others look one step earlier, at the points, widths and colours that
 * TrailRenderer and LineRenderer produce. Trails are advanced by calling Sample with a time the
 * test chooses, so ages and fading can be worked out exactly.
 */
#include <glm/geometric.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

namespace {

class TrailRendererTest : public enginetest::EngineFixture {};

// The front of every triangle (clockwise as seen) faces `towards`.
void ExpectFacing(const LineStrip::Lists& l, const glm::vec3& towards)
{
    // The cross product of two edges gives the side the triangle faces, and a positive dot product
    // means it is the wanted one. A list without triangles asserts nothing, so a caller that needs
    // some must check the counts itself.
    for (size_t i = 0; i + 2 < l.indices.size(); i += 3) {
        const glm::vec3 a = l.vertices[l.indices[i]];
        const glm::vec3 n = glm::cross(l.vertices[l.indices[i + 1]] - a, l.vertices[l.indices[i + 2]] - a);
        EXPECT_GT(glm::dot(n, towards), 0.0f) << "triangle " << i / 3;
    }
}

} // namespace

TEST_F(TrailRendererTest, RibbonHasTwoVerticesPerPointAcrossTheLineFacingTheViewer)
{
    const std::vector<LineStrip::Point> points = {
        {{0, 0, 0}, 1.0f, Color::White()}, {{1, 0, 0}, 1.0f, Color::Red()}, {{1, 0, 0}, 5.0f, Color::Red()},
        {{2, 0, 0}, 0.5f, Color::Clear()}};
    // Flat on the ground, facing up; the repeated point is dropped.
    LineStrip::Lists flat;
    LineStrip::Append(points, LineAlignment::TransformZ, {0, 1, 0}, LineTextureMode::Stretch, flat);
    // Four points less the repeated one leave three, with two vertices each. The two segments
    // between them need two triangles each, 12 indices in all.
    ASSERT_EQ(flat.vertices.size(), 6u);
    EXPECT_EQ(flat.indices.size(), 12u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(flat.vertices[i].y, 0.0f, 1e-6f);
        // Vertices lie half a width to either side of the line. The value 0.5 also shows that the
        // width of 5 on the repeated point was dropped with it.
        EXPECT_NEAR(std::abs(flat.vertices[i].z), 0.5f, 1e-6f);
    }
    EXPECT_NEAR(std::abs(flat.vertices[4].z), 0.25f, 1e-6f);
    // Stretched, the texture runs once over the whole length: the middle point is 1 of 2 units
    // along, so u is 0.5. The v coordinate runs across the ribbon.
    EXPECT_FLOAT_EQ(flat.uv[2].x, 0.5f);
    EXPECT_FLOAT_EQ(flat.uv[5].x, 1.0f);
    EXPECT_FLOAT_EQ(flat.uv[1].y, 1.0f);
    EXPECT_EQ(flat.colors[2], (Color32{255, 0, 0, 255}));
    ExpectFacing(flat, {0, 1, 0});

    // Facing a viewer below instead turns the triangles over.
    LineStrip::Lists below;
    LineStrip::Append(points, LineAlignment::TransformZ, {0, -1, 0}, LineTextureMode::Tile, below);
    ExpectFacing(below, {0, -1, 0});
    EXPECT_FLOAT_EQ(below.uv[4].x, 2.0f) << "tiled: one texture per unit";

    // Facing the eye: the ribbon lies across the line as seen from it.
    LineStrip::Lists view;
    LineStrip::Append(points, LineAlignment::View, {1, 0, -10}, LineTextureMode::Stretch, view);
    // The line runs along x and the eye looks along z, so the width must spread along y. The first
    // four vertices belong to the points of width 1, the last two to that of width 0.5.
    for (size_t i = 0; i < view.vertices.size(); ++i)
        EXPECT_NEAR(std::abs(view.vertices[i].y), i < 4 ? 0.5f : 0.25f, 1e-2f);
    ExpectFacing(view, {0, 0, -1});

    LineStrip::Lists single;
    LineStrip::Append(std::vector<LineStrip::Point>{points[0]}, LineAlignment::View, {0, 0, -1},
                      LineTextureMode::Stretch, single);
    // One point gives no direction to lay the width across, so nothing is added.
    EXPECT_TRUE(single.vertices.empty());
}

TEST_F(TrailRendererTest, TrailDropsPointsAsTheObjectMovesAndFadesThem)
{
    GameObject* go = GameObject::Create("Wheel");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 1.0f;
    trail->minVertexDistance = 0.5f;
    trail->startWidth = 1.0f;
    trail->endWidth = 0.0f;
    trail->startColor = Color::White();
    trail->endColor = Color::Clear();
    // Drops anything recorded before the settings above were in place.
    trail->Clear();

    float now = 0.0f;
    for (int i = 0; i <= 10; ++i) {
        go->transform()->SetPosition({0.2f * static_cast<float>(i), 0, 0});
        trail->Sample(now);
        now += 0.05f;
    }
    // Takes back the last increment, so now is the time of the final sample, 0.5 s.
    now -= 0.05f;
    ASSERT_EQ(trail->trailCount(), 1);
    const auto& points = trail->trails()[0];
    // From x = 0 to 2 with points at least 0.5 apart, the newest on the object.
    EXPECT_EQ(points.front().position, glm::vec3(0, 0, 0));
    EXPECT_NEAR(points.back().position.x, 2.0f, 1e-5f);
    // The last pair is left out: the newest point rides on the object and may be closer to its
    // neighbour. With points kept at 0, 0.6, 1.2 and 1.8 and the head at 2.0 there would be five;
    // the limits below leave room for rounding.
    for (size_t i = 1; i + 1 < points.size(); ++i)
        EXPECT_GE(glm::length(points[i].position - points[i - 1].position), 0.5f - 1e-5f);
    EXPECT_GE(points.size(), 4u);
    EXPECT_LE(points.size(), 6u);

    auto ribbon = trail->RibbonPoints(now);
    ASSERT_EQ(ribbon.size(), 1u);
    EXPECT_FLOAT_EQ(ribbon[0].back().width, 1.0f) << "new end at the start width";
    // Width and colour follow age, not place: halfway through its life a point is halfway from the
    // start values to the end values.
    EXPECT_NEAR(ribbon[0].front().width, 0.5f, 1e-4f) << "born 0.5 s ago of 1 s";
    EXPECT_NEAR(ribbon[0].front().color.a, 0.5f, 1e-4f);

    // Ended: the trail stays where it is and fades; a new one starts apart.
    trail->EndTrail();
    go->transform()->SetPosition({5, 0, 0});
    trail->Sample(now += 0.1f);
    EXPECT_NEAR(trail->trails()[0].back().position.x, 2.0f, 1e-5f);
    // Called before the object moves on, so the new trail begins at x = 5 and no ribbon joins it
    // to the old end at 2.
    trail->StartTrail();
    go->transform()->SetPosition({6, 0, 0});
    trail->Sample(now += 0.1f);
    ASSERT_EQ(trail->trailCount(), 2);
    EXPECT_NEAR(trail->trails()[1].front().position.x, 5.0f, 1e-5f);

    // Everything fades: the ended trail goes, the current one keeps its head.
    trail->Sample(now += 2.0f);
    ASSERT_EQ(trail->trailCount(), 1);
    trail->EndTrail();
    trail->Sample(now += 2.0f);
    EXPECT_EQ(trail->trailCount(), 0);
    EXPECT_EQ(trail->worldBounds().size(), glm::vec3(0.0f));
}

TEST_F(TrailRendererTest, LineRendererWidthsAndColoursFollowTheLength)
{
    GameObject* go = GameObject::Create("Line");
    go->transform()->SetPosition({0, 0, 10});
    auto* line = go->AddComponent<LineRenderer>();
    // Positions are now relative to the object, so RibbonPoints must add its z = 10, while
    // GetPosition further down returns the stored value.
    line->useWorldSpace = false;
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    line->startWidth = 2.0f;
    line->endWidth = 0.0f;
    line->endColor = Color(1, 1, 1, 0);
    const auto points = line->RibbonPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].position, glm::vec3(1, 0, 10));
    // The middle point is 1 of 4 units along, so the width is 2 - 2 × 0.25 = 1.5. Going by index
    // instead of length would give 1.
    EXPECT_FLOAT_EQ(points[1].width, 1.5f);
    EXPECT_FLOAT_EQ(points[2].color.a, 0.0f);
    const Bounds b = line->worldBounds();
    // The points span x from 0 to 4, and the bounds grow by half the largest width, 1, at both
    // ends, even where the line narrows to nothing.
    EXPECT_NEAR(b.min().x, -1.0f, 1e-5f);
    EXPECT_NEAR(b.max().x, 5.0f, 1e-5f);

    line->loop = true;
    // Closing the loop repeats the first point at the end.
    EXPECT_EQ(line->RibbonPoints().size(), 4u);
    line->SetPositionCount(5);
    // Added slots start as copies of the last point, so a longer line does not jump to the origin.
    EXPECT_EQ(line->GetPosition(4), glm::vec3(4, 0, 0));
    line->SetPosition(9, {1, 1, 1});
    // An index past the end is ignored and does not grow the list.
    EXPECT_EQ(line->positionCount(), 5);
}
