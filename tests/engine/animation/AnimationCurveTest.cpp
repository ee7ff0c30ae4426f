/*
 * Pins down the arithmetic of curves and colour gradients with values worked out by hand, without
 * starting an engine. Curve tests cover interpolation inside the keys, wrapping outside them, and
 * editing of the key list. Gradient tests do the same for blended and fixed colours. Both types
 * are also sent through JSON and back, and given malformed input that must fail with a message.
 */
#include "engine/animation/AnimationCurve.h"
#include "engine/animation/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::AnimationCurve;
using engine::Color;
using engine::Gradient;
using Key = engine::AnimationCurve::Keyframe;
using Wrap = engine::AnimationCurve::WrapMode;

namespace {

TEST(AnimationCurveTest, HermiteMatchesHandComputedValues)
{
    // Straight line (0,0)-(1,2): slope 2 on both tangents.
    auto line = AnimationCurve::Linear(0, 0, 1, 2);
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);

    // Flat tangents: h01(s) = -2s^3 + 3s^2.
    auto ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    // With s = 0.25: -2 * 0.015625 + 3 * 0.0625 = 0.15625.
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);

    // Keys (0, 0, out 1) and (2, 1, in 0), at t = 1 (s = 0.5, dt = 2):
    // h10 * dt * 1 + h01 * 1 = 0.125 * 2 + 0.5 = 0.75.
    AnimationCurve c({Key(0, 0, 0, 1), Key(2, 1, 0, 0)});
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 0.75f);

    // Three keys: each segment uses its own pair.
    AnimationCurve three({Key(0, 0, 0, 0), Key(1, 1, 0, 0), Key(3, 0, 0, 0)});
    EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 1.0f);
    // t = 2 is halfway through the segment from 1 to 3, so flat tangents give the middle of 1 and
    // 0.
    EXPECT_FLOAT_EQ(three.Evaluate(2.0f), 0.5f);
}

TEST(AnimationCurveTest, InfiniteTangentsStep)
{
    // An infinite tangent turns the segment into a step: the left value holds right up to the next
    // key, and the new value starts exactly at that key's time.
    AnimationCurve step({Key(0, 0, 0, INFINITY), Key(2, 1, INFINITY, 0)});
    EXPECT_FLOAT_EQ(step.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(step.Evaluate(1.99f), 0.0f);
    EXPECT_FLOAT_EQ(step.Evaluate(2.0f), 1.0f);
}

TEST(AnimationCurveTest, WrapModesOutsideTheKeys)
{
    auto c = AnimationCurve::Linear(0, 0, 1, 1);
    struct Case {
        Wrap pre, post;
        float t, expected;
    };
    // The keys span 0 to 1, so Loop takes -0.25 to 0.75, one length later. PingPong runs back on
    // odd passes: 1.25 becomes 2 - 1.25 = 0.75, while 2.25 is on a forward pass again and gives
    // 0.25.
    const Case cases[] = {
        {Wrap::Clamp, Wrap::Clamp, 5.0f, 1.0f},     {Wrap::Clamp, Wrap::Clamp, -5.0f, 0.0f},
        {Wrap::Loop, Wrap::Loop, 1.25f, 0.25f},     {Wrap::Loop, Wrap::Loop, -0.25f, 0.75f},
        {Wrap::PingPong, Wrap::PingPong, 1.25f, 0.75f}, {Wrap::PingPong, Wrap::PingPong, 2.25f, 0.25f},
        {Wrap::PingPong, Wrap::PingPong, -0.25f, 0.25f},
    };
    for (const auto& k : cases) {
        c.preWrapMode = k.pre;
        c.postWrapMode = k.post;
        EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t=" << k.t;
    }
}

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves)
{
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3.0f), 0.0f);
    AnimationCurve one({Key(1, 7)});
    EXPECT_FLOAT_EQ(one.Evaluate(-10.0f), 7.0f);
    // One key gives its value for every time tried here, even NaN, which compares false with
    // everything.
    EXPECT_FLOAT_EQ(one.Evaluate(NAN), 7.0f);
}

TEST(AnimationCurveTest, KeysStayInTimeOrder)
{
    AnimationCurve c;
    c.AddKey(Key(2, 2));
    c.AddKey(Key(0, 0));
    // AddKey returns the index where the key ended up: time 1 goes between 0 and 2, so 1.
    EXPECT_EQ(c.AddKey(Key(1, 5)), 1u);
    c.AddKey(Key(1, 1)); // same time replaces
    ASSERT_EQ(c.length(), 3u);
    EXPECT_FLOAT_EQ(c.keys()[1].value, 1.0f);
    c.RemoveKey(0);
    // An index past the end is ignored, so only the first removal changes the length.
    c.RemoveKey(99);
    EXPECT_EQ(c.length(), 2u);
}

TEST(AnimationCurveTest, JsonRoundTripAndErrors)
{
    // The infinite tangent and the wrap mode both have to survive the trip for the curves to
    // compare equal.
    AnimationCurve c({Key(0, 0, 0, INFINITY), Key(1, 2, 3, 4)});
    c.postWrapMode = Wrap::PingPong;
    auto back = AnimationCurve::FromJson(c.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);

    // The short form lists time, value, in tangent and out tangent. Tangents left out count as 0,
    // so this is the curve worked out above as 0.75 at t = 1.
    auto arrays = AnimationCurve::FromJson(nlohmann::ordered_json::parse(R"([[0, 0, 0, 1], [2, 1]])"));
    ASSERT_TRUE(arrays);
    EXPECT_FLOAT_EQ(arrays->Evaluate(1.0f), 0.75f);

    // In order: a key without a value, keys that are not a list, an unknown wrap mode, a short key
    // with only a time, and a plain string.
    for (const char* bad : {R"({"keys": [{"time": 0}]})", R"({"keys": 3})", R"({"postWrapMode": "Sideways"})",
                            R"([[0]])", R"("curve")"}) {
        std::string error;
        EXPECT_FALSE(AnimationCurve::FromJson(nlohmann::ordered_json::parse(bad), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

void ExpectColor(const Color& c, float r, float g, float b, float a)
{
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

TEST(GradientTest, BlendsAndHoldsKeys)
{
    Gradient g({{Color::Red(), 0.0f}, {Color::Blue(), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    // A quarter of the way from red to blue. Alpha has its own keys and falls from 1 to 0, giving
    // 0.75.
    ExpectColor(g.Evaluate(0.25f), 0.75f, 0, 0.25f, 0.75f);
    ExpectColor(g.Evaluate(-1.0f), 1, 0, 0, 1);
    ExpectColor(g.Evaluate(2.0f), 0, 0, 1, 0);

    // In Fixed mode a key's colour applies up to and including its own time: 0.5 is still red and
    // 0.6 already blue. With no alpha keys the result is opaque.
    Gradient fixed({{Color::Red(), 0.5f}, {Color::Blue(), 1.0f}}, {}, Gradient::Mode::Fixed);
    ExpectColor(fixed.Evaluate(0.2f), 1, 0, 0, 1);
    ExpectColor(fixed.Evaluate(0.5f), 1, 0, 0, 1);
    ExpectColor(fixed.Evaluate(0.6f), 0, 0, 1, 1);

    ExpectColor(Gradient().Evaluate(0.5f), 1, 1, 1, 1);
}

TEST(GradientTest, JsonRoundTripAndErrors)
{
    // The colour keys are given out of order and in both notations, hex and array. Halfway must
    // still mix red and blue equally, and the single alpha key applies at every time.
    auto g = Gradient::FromJson(nlohmann::ordered_json::parse(
        R"({"mode": "Blend", "colorKeys": [{"time": 1, "color": "#0000FF"}, {"time": 0, "color": [1, 0, 0]}],
            "alphaKeys": [{"time": 0, "alpha": 0.5}]})"));
    ASSERT_TRUE(g);
    ExpectColor(g->Evaluate(0.5f), 0.5f, 0, 0.5f, 0.5f);
    auto back = Gradient::FromJson(g->ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *g);

    // In order: an unknown mode, a malformed hex colour, an alpha key without a time, and a list
    // where an object is expected.
    for (const char* bad : {R"({"mode": "Smooth"})", R"({"colorKeys": [{"time": 0, "color": "#XYZ"}]})",
                            R"({"alphaKeys": [{"alpha": 1}]})", "[]"}) {
        std::string error;
        EXPECT_FALSE(Gradient::FromJson(nlohmann::ordered_json::parse(bad), &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
