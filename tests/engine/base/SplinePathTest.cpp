/*
 * Checks a spline path that can be addressed in two ways: by the parameter tf, which runs from 0
 * to 1 with an equal share for each segment, and by distance along the curve. The tests build
 * small paths of known geometry, or the wavy path that several of them share, and check the
 * conversions between the two measures, the nearest-point searches, the orientations and the fast
 * variants against the exact ones. Closed, zero-length and repeated-point paths and non-finite
 * inputs have their own cases, and the last test goes through an object matrix. Each test builds
 * its own paths, so they can run in any order.
 */
#include "engine/base/SplinePath.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <vector>

using engine::SplineInterpolation;
using engine::SplinePath;

namespace {

constexpr float PI = 3.14159265358979f;

// Compares each component on its own, so a tolerance of 0 demands equal values and a NaN on either
// side fails.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A wavy street-like path.
SplinePath WavyPath(SplineInterpolation mode = SplineInterpolation::CatmullRom) {
    // Eight points with z advancing 6 each, from 0 to 42, while x swings within 4 units and y
    // climbs slowly. The tangents therefore turn and slope, but the control points never double
    // back along z.
    std::vector<glm::vec3> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back(std::sin(static_cast<float>(i) * 0.9f) * 4.0f, 0.3f * static_cast<float>(i),
                            static_cast<float>(i) * 6.0f);
    }
    return SplinePath(points, mode);
}

// A quarter circle of radius 10 as one cubic Bezier segment.
SplinePath QuarterCircle() {
    // Handle length that makes a cubic follow a quarter circle: the middle of the curve has x =
    // (10 + 3 * 10 + 3k) / 8 = 7.071, which is 10 * cos 45 degrees.
    const float k = 0.5522847498f * 10.0f;
    return SplinePath({{10, 0, 0}, {10, 0, k}, {k, 0, 10}, {0, 0, 10}}, SplineInterpolation::Bezier);
}

} // namespace

TEST(SplinePathTest, LengthsOfKnownShapes) {
    // Two segments of unequal length, 3 and 4, so that tf and distance disagree: the corner is at
    // tf 0.5 but at distance 3 of 7.
    SplinePath line({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}}, SplineInterpolation::Linear);
    EXPECT_NEAR(line.Length(), 7.0f, 1e-4f);
    EXPECT_EQ(line.SegmentCount(), 2);
    // tf is uniform per segment, not per length.
    ExpectNear(line.Interpolate(0.5f), {0, 0, 3}, 1e-5f);
    EXPECT_NEAR(line.TFToDistance(0.5f), 3.0f, 1e-4f);
    // Distance 5 lies 2 units into the second segment, which is 4 long, so tf = 0.5 + 0.5 * 2 / 4
    // = 0.75.
    EXPECT_NEAR(line.DistanceToTF(5.0f), 0.75f, 1e-4f);
    ExpectNear(line.InterpolateByDistance(5.0f), {2, 0, 3}, 1e-4f);

    // The cubic approximation of a quarter circle is within 0.03 % of pi r / 2.
    EXPECT_NEAR(QuarterCircle().Length(), PI * 5.0f, 5e-3f);

    // The closed flag adds the side from the last point back to the first; without it the length
    // would be 30.
    SplinePath loop({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, SplineInterpolation::Linear, true);
    EXPECT_NEAR(loop.Length(), 40.0f, 1e-4f);
}

TEST(SplinePathTest, DistanceAndParameterRoundTrip) {
    for (SplineInterpolation mode :
         {SplineInterpolation::CatmullRom, SplineInterpolation::Linear, SplineInterpolation::Bezier}) {
        SplinePath path = WavyPath(mode);
        ASSERT_GT(path.Length(), 0.0f);
        // Starts below zero so that the first distance, which is 0 at tf 0, passes the growth
        // check.
        float previous = -1.0f;
        for (int i = 0; i <= 50; ++i) {
            const float tf = static_cast<float>(i) / 50.0f;
            const float d = path.TFToDistance(tf);
            EXPECT_GE(d, previous) << "distance must grow with tf";
            previous = d;
            EXPECT_NEAR(path.DistanceToTF(d), tf, 2e-5f) << "mode " << static_cast<int>(mode) << " tf " << tf;
        }
        // The round trip the other way, from evenly spaced distances; its tolerance is in path
        // units, not in tf.
        for (int i = 0; i <= 40; ++i) {
            const float d = path.Length() * static_cast<float>(i) / 40.0f;
            EXPECT_NEAR(path.TFToDistance(path.DistanceToTF(d)), d, 1e-3f);
        }
        // An open path clamps distances before its start and past its end instead of wrapping
        // them, as a closed one does.
        EXPECT_FLOAT_EQ(path.DistanceToTF(-5.0f), 0.0f);
        EXPECT_FLOAT_EQ(path.DistanceToTF(path.Length() + 5.0f), 1.0f);
    }
}

TEST(SplinePathTest, ArcLengthMatchesDensePolyline) {
    SplinePath path = WavyPath();
    // Sums 20,000 short chords as an independent measure of the length. A chord is never longer
    // than its arc, so the sum approaches the true length from below.
    float dense = 0.0f;
    glm::vec3 last = path.Interpolate(0.0f);
    for (int i = 1; i <= 20000; ++i) {
        const glm::vec3 p = path.Interpolate(static_cast<float>(i) / 20000.0f);
        dense += glm::length(p - last);
        last = p;
    }
    EXPECT_NEAR(path.Length(), dense, dense * 1e-4f);
    // Position at a distance walks that far along the curve.
    EXPECT_NEAR(glm::length(path.InterpolateByDistance(0.5f) - path.Interpolate(0.0f)), 0.5f, 1e-3f);
}

TEST(SplinePathTest, NearestPointFindsTheParameterOfOffsetPoints) {
    SplinePath path = WavyPath();
    // Leaves out tf 0 and 1, since the ends are checked separately after the loop.
    for (int i = 1; i < 40; ++i) {
        const float tf = static_cast<float>(i) / 40.0f;
        const glm::vec3 onPath = path.Interpolate(tf);
        // Step off the path sideways (perpendicular to the tangent, horizontal).
        const glm::vec3 tangent = path.Tangent(tf);
        // The cross product with up is perpendicular to the tangent, so the foot of the offset
        // point is the point it started from. The normalize needs a tangent that is not vertical,
        // which holds on this path because it moves along z.
        const glm::vec3 side = glm::normalize(glm::cross(glm::vec3(0, 1, 0), tangent));
        glm::vec3 nearest(0.0f);
        const float found = path.GetNearestPointTF(onPath + side * 0.5f, &nearest);
        EXPECT_NEAR(found, tf, 1e-3f) << "at tf " << tf;
        ExpectNear(nearest, onPath, 1e-2f);
        // The local search around a nearby guess gives the same answer.
        EXPECT_NEAR(path.GetNearestPointTF(onPath + side * 0.5f, tf + 0.02f, 0.05f), tf, 1e-3f);
    }
    // Beyond the ends the nearest point is the end.
    EXPECT_NEAR(path.GetNearestPointTF(path.Interpolate(0.0f) - glm::vec3(0, 0, 10)), 0.0f, 1e-4f);
    EXPECT_NEAR(path.GetNearestPointTF(path.Interpolate(1.0f) + glm::vec3(0, 0, 10)), 1.0f, 1e-4f);
}

TEST(SplinePathTest, LocalSearchStaysOnItsOwnStretchOfAHairpin) {
    // Out along +z and back 2 units to the side: a point on the way back is
    // nearer the return leg, but a follower on the way out keeps its leg.
    SplinePath hairpin({{0, 0, 0}, {0, 0, 20}, {2, 0, 20}, {2, 0, 0}}, SplineInterpolation::Linear);
    // The probe is 1.2 from the outward leg at x = 0 and 0.8 from the return leg at x = 2.
    const glm::vec3 probe(1.2f, 0, 10);
    const float global = hairpin.GetNearestPointTF(probe);
    // Three segments share tf equally, so the return leg begins at 2/3.
    EXPECT_GT(global, 2.0f / 3.0f);
    // The guess 1/6 is halfway along the outward leg, at z = 10. A reach of 0.15 ends at about
    // 0.317, short of the corner at 1/3, so the nearer return leg stays out of the search.
    const float local = hairpin.GetNearestPointTF(probe, 1.0f / 6.0f, 0.15f);
    EXPECT_NEAR(local, 1.0f / 6.0f, 1e-3f);
}

TEST(SplinePathTest, OrientationForwardAndBackward) {
    SplinePath line({{0, 0, 0}, {10, 0, 0}}, SplineInterpolation::Linear);
    const glm::quat forward = line.Orientation(0.5f);
    // Local +z is the direction of travel and local +y is up.
    ExpectNear(forward * glm::vec3(0, 0, 1), {1, 0, 0}, 1e-5f);
    ExpectNear(forward * glm::vec3(0, 1, 0), {0, 1, 0}, 1e-5f);
    // Backward turns the heading around while up stays up, so it is a half turn about the vertical
    // and not a mirroring.
    const glm::quat backward = line.Orientation(0.5f, true);
    ExpectNear(backward * glm::vec3(0, 0, 1), {-1, 0, 0}, 1e-5f);
    ExpectNear(backward * glm::vec3(0, 1, 0), {0, 1, 0}, 1e-5f);

    // A vertical path still has a defined orientation.
    SplinePath up({{0, 0, 0}, {0, 5, 0}}, SplineInterpolation::Linear);
    // Here the heading is parallel to the usual up vector, so their cross product is zero and
    // cannot supply a side axis.
    ExpectNear(up.Orientation(0.3f) * glm::vec3(0, 0, 1), {0, 1, 0}, 1e-5f);
}

TEST(SplinePathTest, FastVariantsFollowTheExactCurve) {
    SplinePath path = WavyPath();
    for (int i = 0; i <= 100; ++i) {
        const float tf = static_cast<float>(i) / 100.0f;
        ExpectNear(path.InterpolateFast(tf), path.Interpolate(tf), 0.02f);
        const glm::vec3 exactForward = path.Orientation(tf) * glm::vec3(0, 0, 1);
        const glm::vec3 fastForward = path.OrientationFast(tf) * glm::vec3(0, 0, 1);
        // A dot product above 0.999 keeps the two headings within about 2.6 degrees.
        EXPECT_GT(glm::dot(exactForward, fastForward), 0.999f);
        glm::vec3 p;
        glm::quat q;
        // The true asks for the backward pose, hence the comparison with the negated forward
        // direction.
        path.PoseFast(tf, true, p, q);
        EXPECT_GT(glm::dot(q * glm::vec3(0, 0, 1), -exactForward), 0.999f);
    }
    const float d = path.Length() * 0.37f;
    ExpectNear(path.InterpolateByDistanceFast(d), path.InterpolateByDistance(d), 0.02f);
}

TEST(SplinePathTest, ClosedPathsWrap) {
    SplinePath loop({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, SplineInterpolation::CatmullRom, true);
    const float length = loop.Length();
    // Distances wrap by whole lengths in both directions: 3 past the end is 3 from the start, and
    // -3 is 3 before the end.
    EXPECT_NEAR(loop.DistanceToTF(length + 3.0f), loop.DistanceToTF(3.0f), 1e-5f);
    EXPECT_NEAR(loop.DistanceToTF(-3.0f), loop.DistanceToTF(length - 3.0f), 1e-5f);
    ExpectNear(loop.Interpolate(1.25f), loop.Interpolate(0.25f), 1e-5f);
    ExpectNear(loop.Interpolate(1.0f), loop.Interpolate(0.0f), 1e-5f);
    // The local search wraps across tf 0.
    const glm::vec3 nearStart = loop.Interpolate(0.99f);
    // From 0.02 a reach of 0.05 goes back to -0.03, which is 0.97 on the loop and so covers 0.99.
    // The answer comes back in the 0 to 1 range, as 0.99 and not as -0.01.
    const float found = loop.GetNearestPointTF(nearStart, 0.02f, 0.05f);
    EXPECT_NEAR(found, 0.99f, 2e-3f);
}

TEST(SplinePathTest, DegeneratePathsAnswerAtOnce) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // With no points at all the queries answer 0 or the origin instead of failing.
    SplinePath empty;
    EXPECT_FALSE(empty.IsInitialized());
    EXPECT_EQ(empty.Length(), 0.0f);
    EXPECT_EQ(empty.DistanceToTF(5.0f), 0.0f);
    EXPECT_EQ(empty.GetNearestPointTF({1, 2, 3}), 0.0f);
    ExpectNear(empty.Interpolate(0.5f), {0, 0, 0}, 0.0f);

    // One point counts as initialized although its length is 0; every position asked for here is
    // that point.
    SplinePath single({{1, 2, 3}});
    EXPECT_TRUE(single.IsInitialized());
    EXPECT_EQ(single.Length(), 0.0f);
    ExpectNear(single.InterpolateByDistance(10.0f), {1, 2, 3}, 0.0f);
    ExpectNear(single.InterpolateFast(0.7f), {1, 2, 3}, 0.0f);

    // All points in one place: the walk of a follower (distance forward, wrap
    // by the length, back to tf) must end at once with finite answers.
    for (bool closed : {false, true}) {
        for (SplineInterpolation mode :
             {SplineInterpolation::CatmullRom, SplineInterpolation::Linear, SplineInterpolation::Bezier}) {
            // Four points are enough for a full Bezier segment, so that mode is tested on a real
            // curve of zero length and not on its linear fallback.
            SplinePath zero({{5, 0, 5}, {5, 0, 5}, {5, 0, 5}, {5, 0, 5}}, mode, closed);
            EXPECT_EQ(zero.Length(), 0.0f);
            float distance = 0.0f;
            for (int step = 0; step < 100; ++step) {
                // Once NaN, the distance stays NaN for all later steps, so the conversion has to
                // turn NaN into tf 0 every time.
                distance = std::fmod(distance + 0.5f, zero.Length()); // NaN on a zero length
                const float tf = zero.DistanceToTF(distance);
                EXPECT_EQ(tf, 0.0f);
                ExpectNear(zero.Interpolate(tf), {5, 0, 5}, 0.0f);
            }
            EXPECT_EQ(zero.GetNearestPointTF({0, 0, 0}), 0.0f);
            EXPECT_EQ(zero.GetNearestPointTF({0, 0, 0}, 0.5f, 0.1f), 0.0f);
            const glm::quat q = zero.Orientation(0.5f);
            // Coincident points give no direction; normalizing a zero tangent would put NaN into
            // the quaternion.
            EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
            ExpectNear(zero.InterpolateByDistanceFast(3.0f), {5, 0, 5}, 0.0f);
        }
    }

    // Non-finite inputs on an ordinary path.
    SplinePath path = WavyPath();
    // Infinity gives 0 like NaN, unlike a large finite distance, which an open path clamps to tf
    // 1.
    EXPECT_EQ(path.DistanceToTF(nan), 0.0f);
    EXPECT_EQ(path.DistanceToTF(inf), 0.0f);
    ExpectNear(path.Interpolate(nan), path.Interpolate(0.0f), 0.0f);
    EXPECT_EQ(path.TFToDistance(nan), 0.0f);

    // A Bezier path too short for a segment runs linear between its points.
    SplinePath shortBezier({{0, 0, 0}, {0, 0, 4}}, SplineInterpolation::Bezier);
    EXPECT_NEAR(shortBezier.Length(), 4.0f, 1e-5f);
}

TEST(SplinePathTest, RepeatedPointsKeepOrientationsDefined) {
    // The middle segment, tf 1/3 to 2/3, has zero length, so samples there have no tangent of
    // their own.
    SplinePath path({{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {5, 0, 5}}, SplineInterpolation::Linear);
    for (int i = 0; i <= 30; ++i) {
        const glm::quat q = path.Orientation(static_cast<float>(i) / 30.0f);
        const glm::vec3 f = q * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::length(f), 1.0f, 1e-4f);
        // The heading must also stay horizontal like the neighbouring segments, so falling back to
        // an upward direction would fail.
        EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    }
    // The lengths are 5 + 0 + 5. Distance 7 therefore lies 2 units into the last segment, at x =
    // 2.
    EXPECT_NEAR(path.Length(), 10.0f, 1e-4f);
    // Distance conversion passes the repeated point.
    EXPECT_NEAR(path.InterpolateByDistance(7.0f).x, 2.0f, 1e-4f);
}

TEST(SplinePathTest, WorldConversionThroughTheObjectMatrix) {
    SplinePath line({{0, 0, 0}, {0, 0, 10}}, SplineInterpolation::Linear);
    // The matrix is translation times rotation, so a local point is turned first and then moved.
    // The local middle (0, 0, 5) becomes (5, 0, 0) and then (105, 5, 20000).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(100, 5, 20000));
    m = glm::rotate(m, PI / 2, glm::vec3(0, 1, 0)); // local +z becomes world +x
    line.SetLocalToWorld(m);
    // Floats near 20000 are about 0.002 apart, so positions get a wider tolerance than directions.
    ExpectNear(line.InterpolateWorld(0.5f), {105, 5, 20000}, 1e-2f);
    ExpectNear(line.OrientationWorld(0.5f) * glm::vec3(0, 0, 1), {1, 0, 0}, 1e-5f);
    glm::vec3 nearest;
    // The probe is 3 units along the world line, which is 10 long, giving tf 0.3. Its offsets in y
    // and z are perpendicular to the line and drop out.
    EXPECT_NEAR(line.GetNearestPointTFWorld({103, 9, 20001}, &nearest), 0.3f, 1e-3f);
    ExpectNear(nearest, {103, 5, 20000}, 1e-2f);
}
