/*
 * Tests the range checks, sampling, random choice, angle and maximum helpers, and the loop guard,
 * through direct calls with small inputs. The random tests seed the engine's shared generator
 * first, so their sequence of draws repeats from run to run.
 */
#include "core/LoopGuard.h"
#include "core/MathS.h"
#include "core/MathTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <glm/geometric.hpp>

#include "engine/base/Random.h"

using korvan::LoopGuard;
using korvan::MathS;
using korvan::MathTools;

namespace {

TEST(MathS, RangeTests)
{
    // Within includes its limits and Between leaves them out, so an empty-width range tells them
    // apart.
    EXPECT_TRUE(MathS::Within(5, 5, 5));
    EXPECT_FALSE(MathS::Between(5, 5, 5));
    EXPECT_TRUE(MathS::Between(0.5f, 0.0f, 1.0f));
    EXPECT_FALSE(MathS::Within(1.5f, 0.0f, 1.0f));
    // Bytes compare unsigned.
    EXPECT_TRUE(MathS::Between(uint8_t{200}, uint8_t{100}, uint8_t{250}));
    // As a signed byte 255 would be -1 and fall below the lower limit.
    EXPECT_TRUE(MathS::Within(uint8_t{255}, uint8_t{0}, uint8_t{255}));
}

TEST(MathS, SampledCircle)
{
    auto points = MathS::GetSampledCircle(4, 2.0f);
    ASSERT_EQ(points.size(), 4u);
    // Four points are a quarter turn apart, starting on +x and going by way of +z, at height 0.
    const glm::vec3 expected[] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(glm::length(points[i] - expected[i]), 1e-5f) << i;
    EXPECT_TRUE(MathS::GetSampledCircle(0, 1.0f).empty());
    std::vector<glm::vec3> none;
    EXPECT_TRUE(MathS::GetSampledCircle(std::span<glm::vec3>(none), 1.0f).empty());
}

TEST(MathS, RandomIndices)
{
    engine::Random::InitState(42);
    EXPECT_EQ(MathS::WeightedRandomIndex({}), -1);
    const float one[] = {0.0f};
    // A single entry is chosen even with weight 0, while several entries whose weights sum to 0
    // give -1.
    EXPECT_EQ(MathS::WeightedRandomIndex(one), 0);
    const float zeros[] = {0.0f, 0.0f};
    EXPECT_EQ(MathS::WeightedRandomIndex(zeros), -1);

    const float middle[] = {0.0f, 1.0f, 0.0f};
    const float even[] = {1.0f, 1.0f};
    int firstOfEven = 0;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(MathS::WeightedRandomIndex(middle), 1);
        firstOfEven += MathS::WeightedRandomIndex(even) == 0;
    }
    // About 1000 of 2000 draws are expected. The limits are wide enough for chance but catch a
    // lopsided choice.
    EXPECT_GT(firstOfEven, 800);
    EXPECT_LT(firstOfEven, 1200);

    std::set<int> seen;
    const int excluded[] = {1, 3};
    for (int i = 0; i < 500; ++i)
        seen.insert(MathS::RandomIndexExcluding(5, excluded));
    // 500 draws over three allowed indices make missing one of them practically impossible.
    EXPECT_EQ(seen, (std::set<int>{0, 2, 4}));
    const int all[] = {0, 1};
    EXPECT_EQ(MathS::RandomIndexExcluding(2, all), -1);
}

TEST(MathTools, AnglesAndMaxima)
{
    // The cross product of the two vectors is (0, -1, 0), which points against the axis +y, hence
    // the minus sign. Turning the axis round turns the sign.
    EXPECT_NEAR(MathTools::AngleSigned({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), -90.0f, 1e-4f);
    EXPECT_NEAR(MathTools::AngleSigned({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), 90.0f, 1e-4f);
    EXPECT_NEAR(MathTools::AngleSigned({1, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0.0f, 1e-4f);

    EXPECT_EQ(MathTools::AbsMax(-3.0f, 2.0f), -3.0f);
    EXPECT_EQ(MathTools::AbsMax(2.0f, -2.0f), -2.0f); // b on ties
    const float values[] = {-3.0f, 2.0f};
    // The list form compares the values as they are, so 2 wins here, whereas the pair form above
    // picks -3 by size.
    EXPECT_EQ(MathTools::AbsMax(values), 2.0f);

    engine::Random::InitState(7);
    for (int i = 0; i < 100; ++i) {
        glm::vec3 v = MathTools::RandomVector3();
        EXPECT_NEAR(glm::length(v), 1.0f, 1e-4f);
        // No component is negative, so the directions cover one eighth of the sphere.
        EXPECT_GE(std::min({v.x, v.y, v.z}), 0.0f);
    }
}

TEST(LoopGuard, BudgetOfNLetsNMinusOneChecksPass)
{
    LoopGuard guard(3);
    EXPECT_TRUE(guard.Check());
    EXPECT_TRUE(guard.Check());
    EXPECT_FALSE(guard.failed());
    // The third check uses up the budget of 3 and fails. Reset(2) clears the failure and allows
    // one passing check.
    EXPECT_FALSE(guard.Check());
    EXPECT_TRUE(guard.failed());
    guard.Reset(2);
    EXPECT_FALSE(guard.failed());
    EXPECT_TRUE(guard.Check());
}

} // namespace
