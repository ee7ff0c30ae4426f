#include "core/ZindleBezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "core/ZindleBezier.h"
#include "core/ZindleSplineFollower.h"
#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using korvan::ZindleBezier;
using korvan::ZindleBezierSpline;

namespace {

// The arc length by summing many chords.
float NumericLength(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
{
    float sum = 0.0f;
    glm::vec3 last = p0;
    for (int i = 1; i <= 20000; ++i) {
        const glm::vec3 p = ZindleBezier::Compute(p0, p1, p2, static_cast<float>(i) / 20000.0f);
        sum += glm::length(p - last);
        last = p;
    }
    return sum;
}

TEST(ZindleBezierTest, ClosedFormLengthMatchesTheCurve)
{
    const glm::vec3 cases[][3] = {
        {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}},
        {{0, 0, 0}, {0, 0, 8}, {6, 0, 8}},
        {{1, 2, 3}, {4, -2, 7}, {-3, 5, 12}},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ZindleBezier::Length(c[0], c[1], c[2]), NumericLength(c[0], c[1], c[2]), 1e-2f);
    // The float and 2D forms agree with the 3D one on the same shape.
    EXPECT_NEAR(ZindleBezier::Length(glm::vec2(0, 0), glm::vec2(5, 5), glm::vec2(10, 0)),
                ZindleBezier::Length(glm::vec3(0, 0, 0), glm::vec3(5, 5, 0), glm::vec3(10, 0, 0)), 1e-4f);
    EXPECT_FLOAT_EQ(ZindleBezier::Compute(1.0f, 3.0f, 2.0f, 0.5f), 2.25f);
    EXPECT_EQ(ZindleBezier::Derivative(glm::vec3(0), glm::vec3(5, 5, 0), glm::vec3(10, 0, 0), 0.5f),
              glm::vec3(10, 0, 0));
    // A straight segment with its control point in the middle has no
    // closed form: the formula gives no number.
    EXPECT_FALSE(std::isfinite(ZindleBezier::Length(glm::vec3(0), glm::vec3(5, 0, 0), glm::vec3(10, 0, 0))));
}

class ZindleBezierSplineTest : public enginetest::EngineFixture {
protected:
    ZindleBezierSpline* Make(std::initializer_list<std::pair<glm::vec3, glm::vec3>> segments, glm::vec3 start)
    {
        auto* s = engine::GameObject::Create("Spline")->AddComponent<ZindleBezierSpline>();
        s->SetStart(start);
        for (const auto& [node, ctrl] : segments)
            s->AddSegment(node, ctrl);
        return s;
    }
};

TEST_F(ZindleBezierSplineTest, StraightSegmentTakesItsChordAndHasNoBinormal)
{
    ZindleBezierSpline* s = Make({{{10, 0, 0}, {5, 0, 0}}}, {0, 0, 0});
    ASSERT_EQ(s->GetSegmentCount(), 1);
    EXPECT_FLOAT_EQ(s->nodes[0].length, 10.0f);
    EXPECT_FLOAT_EQ(s->GetLength(), 10.0f);
    EXPECT_EQ(s->nodes[0].binormal, glm::vec3(0.0f));
    EXPECT_EQ(s->nodes.back().length, 0.0f);
    // The speed-evening cubic runs from 0 to 1 whatever its coefficients.
    for (float a : {0.0f, 1.5f, 3.0f}) {
        s->nodes[0].t_smooth0 = a;
        s->nodes[0].t_smooth1 = 3.0f - a;
        EXPECT_FLOAT_EQ(s->GetSmoothT(0, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(s->GetSmoothT(0, 1.0f), 1.0f);
    }
}

TEST_F(ZindleBezierSplineTest, SegmentWalkForwardBackwardAndWrap)
{
    // Two straight segments of 10 each along x.
    ZindleBezierSpline* s = Make({{{10, 0, 0}, {5, 0, 0}}, {{20, 0, 0}, {15, 0, 0}}}, {0, 0, 0});
    float t = 0.0f;
    EXPECT_EQ(s->GetSegmentAtDistance(12.0f, t, false, 0, 0.0f), 1);
    EXPECT_FLOAT_EQ(t, 0.2f);
    // Past the end: stops at the end without wrap, continues from the start with it.
    EXPECT_EQ(s->GetSegmentAtDistance(25.0f, t, false, 0, 0.0f), 1);
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_EQ(s->GetSegmentAtDistance(25.0f, t, true, 0, 0.0f), 0);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Backwards past the start offset into the previous segment, or to the
    // very start without wrap.
    EXPECT_EQ(s->GetSegmentAtDistance(-4.0f, t, false, 1, 0.2f), 0);
    EXPECT_FLOAT_EQ(t, 0.8f);
    EXPECT_EQ(s->GetSegmentAtDistance(-30.0f, t, false, 1, 0.2f), 0);
    EXPECT_FLOAT_EQ(t, 0.0f);
    EXPECT_EQ(s->GetSegmentAtDistance(-4.0f, t, true, 0, 0.2f), 1);
    EXPECT_FLOAT_EQ(t, 0.8f);
    // One segment with wrap: past the end continues on segment 0.
    ZindleBezierSpline* one = Make({{{10, 0, 0}, {5, 0, 0}}}, {0, 0, 0});
    EXPECT_EQ(one->GetSegmentAtDistance(13.0f, t, true, 0, 0.0f), 0);
    EXPECT_NEAR(t, 0.3f, 1e-6f);
}

TEST_F(ZindleBezierSplineTest, WalkOnAZeroLengthSplineEnds)
{
    // Every node at one point: nowhere to go, but the walk must come back.
    ZindleBezierSpline* s = Make({{{1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 1, 1}}}, {1, 1, 1});
    EXPECT_FLOAT_EQ(s->GetLength(), 0.0f);
    float t = -1.0f;
    for (bool wrap : {true, false}) {
        for (float d : {5.0f, -5.0f, 0.0f}) {
            const int seg = s->GetSegmentAtDistance(d, t, wrap, 0, 0.0f);
            EXPECT_GE(seg, 0);
            EXPECT_LE(seg, 1);
            EXPECT_TRUE(std::isfinite(t));
        }
    }
    // A follower on it stays put instead of hanging the frame.
    auto* follower = engine::GameObject::Create("Follower")->AddComponent<korvan::ZindleSplineFollower>();
    follower->spline = engine::Ref<ZindleBezierSpline>(s);
    follower->speed = 3.0f;
    follower->Step(1.0f / 60.0f);
    EXPECT_EQ(follower->transform()->position(), glm::vec3(1, 1, 1));
}

TEST_F(ZindleBezierSplineTest, RollTurnsTheShorterWayAndRotationFollowsTheCurve)
{
    ZindleBezierSpline* s = Make({{{0, 0, 10}, {0, 0, 5}}}, {0, 0, 0});
    s->nodes[0].roll = 3.0f;
    s->nodes[1].roll = -3.0f;
    const float end = s->GetRollAngle(0, 1.0f);
    EXPECT_NEAR(end - 3.0f, 2.0f * 3.14159265f - 6.0f, 1e-4f);
    // Heading along +z with no roll looks forward.
    const glm::quat q = s->GetLocalRotation(0, 0.5f, 0.0f);
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.z, 1.0f, 1e-5f);
    // Positions are world points of the spline's object.
    s->transform()->SetPosition({0, 2, 0});
    EXPECT_NEAR(s->GetPosition(0, 0.5f).y, 2.0f, 1e-5f);
    EXPECT_NEAR(s->GetPosition(0, 0.5f).z, 5.0f, 1e-5f);
}

TEST_F(ZindleBezierSplineTest, FollowerMovesAtNearlyEvenSpeed)
{
    // A bent segment: the evened parameter keeps the steps close to speed × dt.
    ZindleBezierSpline* s = Make({{{10, 0, 10}, {10, 0, 0}}}, {0, 0, 0});
    auto* follower = engine::GameObject::Create("Follower")->AddComponent<korvan::ZindleSplineFollower>();
    follower->spline = engine::Ref<ZindleBezierSpline>(s);
    follower->speed = 2.0f;
    follower->wrap = false;
    glm::vec3 last = s->GetPosition(0, 0.0f);
    for (int i = 0; i < 20; ++i) {
        follower->Step(0.25f);
        const glm::vec3 p = follower->transform()->position();
        EXPECT_NEAR(glm::length(p - last), 0.5f, 0.12f);
        last = p;
    }
}

} // namespace
