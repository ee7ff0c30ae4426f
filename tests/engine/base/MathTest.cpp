#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/base/Color.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"

using namespace engine;

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// Values worked out by hand from the smoothing formulas: T = 1 gives w = 2;
// a step of 0.1 s gives x = 0.2 and e = 1 / (1 + 0.2 + 0.48 × 0.04 + 0.235 × 0.008) = 0.8189472.
TEST(SmoothDampTest, FloatMatchesHandComputedSteps)
{
    struct Case {
        const char* what;
        float current, target, rate, smoothTime, maxSpeed, dt;
        float result, newRate;
    };
    const Case cases[] = {
        // c = -10, k = -2: rate = 4e, result = 10 - 12e.
        {"free", 0, 10, 0, 1, INF, 0.1f, 0.1726341f, 3.2757886f},
        // c clamped to -R×T = -5, k = -1: rate = 2e, result = 5 - 6e.
        {"rate limited", 0, 10, 0, 1, 5, 0.1f, 0.0863170f, 1.6378943f},
        // Passing the target snaps to it and zeroes the rate.
        {"overshoot", 9.99f, 10, 100, 1, INF, 0.1f, 10.0f, 0.0f},
        // Moving down onto the target counts as passing it (t - c <= 0, result <= t).
        {"overshoot down", 0.01f, 0, -100, 1, INF, 0.1f, 0.0f, 0.0f},
        // Smoothing times below 0.0001 are taken as 0.0001.
        {"tiny time", 5, 0, 0, 0.00001f, INF, 0.02f, 0.00013263f, -2.6459925f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float rate = c.rate;
        const float r = Mathf::SmoothDamp(c.current, c.target, rate, c.smoothTime, c.maxSpeed, c.dt);
        EXPECT_NEAR(r, c.result, 2e-5f);
        EXPECT_NEAR(rate, c.newRate, 2e-4f);
    }
    // Three frames of 1/60 s at T = 0.5.
    float r = 0.0f;
    float rate = 0.0f;
    for (int i = 0; i < 3; ++i)
        r = Mathf::SmoothDamp(r, 10.0f, rate, 0.5f, INF, 1.0f / 60.0f);
    EXPECT_NEAR(r, 0.1733150f, 2e-5f);
    EXPECT_NEAR(rate, 6.5511233f, 2e-4f);
}

TEST(SmoothDampTest, VectorShortensTheOffsetAndTestsOvershootPerComponent)
{
    // The offset (-3, -4, 0) is shortened to length S × T = 2, keeping its
    // direction: c = (-1.2, -1.6, 0), k = 0.2c, so result = -c + 1.2c e and
    // rate = -0.4c e.
    glm::vec3 rate(0.0f);
    glm::vec3 r = Vector::SmoothDamp(glm::vec3(0.0f), glm::vec3(3, 4, 0), rate, 1.0f, 2.0f, 0.1f);
    EXPECT_NEAR(r.x, 0.0207161f, 2e-5f);
    EXPECT_NEAR(r.y, 0.0276214f, 2e-5f);
    EXPECT_NEAR(rate.x, 0.3930946f, 2e-4f);
    EXPECT_NEAR(rate.y, 0.5241262f, 2e-4f);
    EXPECT_NEAR(r.y / r.x, 4.0f / 3.0f, 1e-4f) << "the direction is kept";

    // Passing the target is tested per component: x overshoots and snaps to
    // the target at rest; y (c = -1, k = 0.3) is still short of it and keeps
    // moving: result = 1 - 0.7e, rate = 4.4e; z sits on its target.
    rate = glm::vec3(100.0f, 5.0f, 0.0f);
    r = Vector::SmoothDamp(glm::vec3(0.0f), glm::vec3(1, 1, 0), rate, 1.0f, INF, 0.1f);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(rate.x, 0.0f);
    EXPECT_NEAR(r.y, 0.4267370f, 2e-5f);
    EXPECT_NEAR(rate.y, 3.6033677f, 2e-4f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(rate.z, 0.0f);

    // Each component moving down onto its target counts as passing it, as
    // for a single value.
    rate = glm::vec3(-100.0f, 0.0f, -100.0f);
    r = Vector::SmoothDamp(glm::vec3(0.01f, 0.0f, 0.01f), glm::vec3(0.0f), rate, 1.0f, INF, 0.1f);
    EXPECT_EQ(r, glm::vec3(0.0f));
    EXPECT_EQ(rate, glm::vec3(0.0f));
}

TEST(MathfTest, SharedMeanings)
{
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-2.0f), -1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(725.0f, 360.0f), 5.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);

    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0f + 2e-6f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f)) << "relative to the operands";
    EXPECT_TRUE(Mathf::Approximately(0.0f, 5.0f * std::numeric_limits<float>::denorm_min()));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathfTest, PerlinNoiseStaysInRangeAndIsSmooth)
{
    float lo = 1.0f;
    float hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            const float x = i * 0.173f - 17.0f;
            const float y = j * 0.131f + 3.0f;
            const float n = Mathf::PerlinNoise(x, y);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + 0.001f, y) - n), 0.01f);
        }
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f) << "it spreads over the range";
    EXPECT_GT(hi, 0.75f);
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, 4.0f), 0.5f) << "zero at lattice points";
    // Far out and non-finite coordinates stay in range too.
    for (float v : {1e20f, -3e38f, INF, -INF, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        const float n = Mathf::PerlinNoise(v, 0.5f);
        EXPECT_GE(n, 0.0f);
        EXPECT_LE(n, 1.0f);
    }
}

TEST(QuaternionTest, EulerAnglesApplyZThenXThenY)
{
    // Z first: (1, 0, 0) turns to (0, 1, 0); X next leaves it; Y does not move it either.
    const glm::quat q = Quaternion::Euler(90, 90, 90);
    const glm::vec3 v = q * glm::vec3(1, 0, 0);
    const glm::quat manual = Quaternion::AngleAxis(90, {0, 1, 0}) * Quaternion::AngleAxis(90, {1, 0, 0}) *
                             Quaternion::AngleAxis(90, {0, 0, 1});
    EXPECT_TRUE(Vector::Approximately(v, manual * glm::vec3(1, 0, 0)));
    EXPECT_TRUE(Vector::Approximately(Quaternion::Euler(0, 90, 0) * glm::vec3(0, 0, 1), {1, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(Quaternion::Euler(90, 0, 0) * glm::vec3(0, 0, 1), {0, -1, 0}));

    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 5, 270), glm::vec3(45, 180, 0), glm::vec3(0, 0, 0)}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{e.x, e.y, e.z}));
        const glm::vec3 back = Quaternion::ToEulerAngles(Quaternion::Euler(e));
        EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 0.01f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // Straight down (gimbal lock) still round-trips as a rotation.
    const glm::quat down = Quaternion::Euler(90, 30, 40);
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(Quaternion::ToEulerAngles(down)), down), 0.05f);
}

TEST(QuaternionTest, LookRotationSlerpAndRotateTowards)
{
    const glm::quat look = Quaternion::LookRotation({1, 0, 0});
    EXPECT_TRUE(Vector::Approximately(look * glm::vec3(0, 0, 1), {1, 0, 0}));
    EXPECT_TRUE(Vector::Approximately(look * glm::vec3(0, 1, 0), {0, 1, 0}));
    EXPECT_TRUE(Vector::Approximately(Quaternion::LookRotation({0, 1, 0}) * glm::vec3(0, 0, 1), {0, 1, 0}))
        << "forward parallel to up still looks that way";
    EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::Identity());

    const glm::quat a = Quaternion::Identity();
    const glm::quat b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 2.0f)), 90.0f, 1e-3f) << "t is clamped";
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30.0f)), 30.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 300.0f)), 90.0f, 1e-3f);
    EXPECT_TRUE(Vector::Approximately(Quaternion::FromToRotation({1, 0, 0}, {0, 0, -1}) * glm::vec3(1, 0, 0), {0, 0, -1}));
}

TEST(VectorTest, HelpersFollowTheSharedMeanings)
{
    EXPECT_EQ(Vector::Lerp({0, 0, 0}, {10, 0, 0}, 2.0f), glm::vec3(10, 0, 0));
    EXPECT_EQ(Vector::MoveTowards({0, 0, 0}, {10, 0, 0}, 4.0f), glm::vec3(4, 0, 0));
    EXPECT_EQ(Vector::MoveTowards({0, 0, 0}, {1, 0, 0}, 4.0f), glm::vec3(1, 0, 0));
    const glm::vec3 s = Vector::Slerp({1, 0, 0}, {0, 0, 2}, 0.5f);
    EXPECT_NEAR(Vector::Magnitude(s), 1.5f, 1e-5f);
    EXPECT_NEAR(Vector::Angle(s, {1, 0, 0}), 45.0f, 1e-3f);
    EXPECT_EQ(Vector::Slerp({1, 0, 0}, {0, 0, 2}, 3.0f), Vector::Slerp({1, 0, 0}, {0, 0, 2}, 1.0f));
    EXPECT_NEAR(Vector::SignedAngle({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), -90.0f, 1e-3f);
    EXPECT_EQ(Vector::Normalize(glm::vec3(1e-6f, 0, 0)), glm::vec3(0.0f));
    EXPECT_EQ(Vector::ProjectOnPlane({1, 1, 0}, {0, 1, 0}), glm::vec3(1, 0, 0));
}

TEST(ColorTest, ConversionsRoundTrip)
{
    float h, s, v;
    Color::RGBToHSV(Color(1.0f, 0.5f, 0.0f), h, s, v);
    EXPECT_NEAR(h, 30.0f / 360.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    const Color back = Color::HSVToRGB(h, s, v);
    EXPECT_NEAR(back.g, 0.5f, 1e-5f);
    EXPECT_EQ(Color(1, 0, 0.5f, 1).ToColor32(), Color32(255, 0, 128, 255));
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().gamma().r, 0.5f, 1e-5f);
}

} // namespace
