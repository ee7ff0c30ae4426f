#include "engine/base/SeededRandom.h"
#include "engine/base/Random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using engine::SeededRandom;

namespace {

// Golden values worked out with an independent implementation of the
// subtractive generator (seeding constant 161803398, 55-entry table, second
// index 21 ahead, wrapping 32-bit arithmetic).
struct GoldenRow {
    int32_t seed;
    std::vector<int32_t> first;
};

const GoldenRow GOLDEN[] = {
    {0, {1559595546, 1755192844, 1649316166, 1198642031, 442452829}},
    {1, {534011718, 237820880, 1002897798, 1657007234, 1412011072}},
    {42, {1434747710, 302596119, 269548474, 1122627734, 361709742}},
    {-7, {822959691, 1871007331, 1419354884, 112231158, 786909589}},
    {1000000000, {1965755388, 874852998, 527432995, 308392674, 2086242696}},
    {std::numeric_limits<int32_t>::max(), {1559595546, 1755192844, 1649316172, 1198642031, 442452829}},
    {std::numeric_limits<int32_t>::min(), {1559595546, 1755192844, 1649316172, 1198642031, 442452829}},
};

} // namespace

TEST(SeededRandom, GoldenSequences)
{
    for (const auto& row : GOLDEN) {
        SeededRandom rng(row.seed);
        for (size_t i = 0; i < row.first.size(); ++i)
            EXPECT_EQ(rng.Next(), row.first[i]) << "seed " << row.seed << " draw " << i;
    }
}

TEST(SeededRandom, NegativeSeedMatchesItsAbsoluteValue)
{
    SeededRandom a(-12345), b(12345);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.Next(), b.Next());
}

TEST(SeededRandom, DoubleIsSampleTimesReciprocal)
{
    SeededRandom rng(1234);
    EXPECT_DOUBLE_EQ(rng.NextDouble(), 0.39908097935797693);
    EXPECT_DOUBLE_EQ(rng.NextDouble(), 0.8958994657247791);
    EXPECT_DOUBLE_EQ(rng.NextDouble(), 0.3192029387313886);

    // Exact bits on draws where multiplying by the reciprocal and dividing by
    // 2^31 - 1 round apart (division is one unit in the last place higher on
    // each): every stored replay's course is built from these doubles.
    struct Pinned {
        int32_t seed;
        int draw;
        uint64_t bits;
    };
    const Pinned pinned[] = {
        {0, 15, 0x3f9f1886403e310cull},    // sample 65212616
        {0, 27, 0x3fe600fc402c01f8ull},    // sample 1476653312
        {1234, 28, 0x3fd9319a40326334ull}, // sample 845362304
        {42, 844, 0x3fef467c403e8cf8ull},  // sample 2098852096
    };
    for (const auto& p : pinned) {
        SeededRandom r(p.seed);
        for (int i = 0; i < p.draw; ++i)
            r.NextDouble();
        EXPECT_EQ(std::bit_cast<uint64_t>(r.NextDouble()), p.bits) << "seed " << p.seed << " draw " << p.draw;
    }
}

TEST(SeededRandom, RangesTakeOneStepEach)
{
    SeededRandom rng(42);
    const int expected[] = {16, 11, 11, 15, 11, 12, 17, 15, 11, 17};
    for (int e : expected)
        EXPECT_EQ(rng.Next(10, 20), e);

    SeededRandom a(99), b(99);
    EXPECT_EQ(a.Next(5, 5), 5);
    b.Next(); // Next(a, a) still draws once
    EXPECT_EQ(a.Next(), b.Next());
    EXPECT_THROW(a.Next(3, 2), std::invalid_argument);
    EXPECT_THROW(a.Next(-1), std::invalid_argument);
}

TEST(SeededRandom, WideRangeStaysInside)
{
    SeededRandom rng(7);
    for (int i = 0; i < 1000; ++i) {
        int32_t v = rng.Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        EXPECT_LT(v, std::numeric_limits<int32_t>::max());
    }
}

namespace {

std::vector<uint32_t> Draws(std::mt19937 source, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(source());
    return out;
}

} // namespace

// A session played from one seed draws the same choices of every kind, each
// kind apart from the others and from the engine's main source.
TEST(RandomStreamTest, ASeededSessionRepeatsEveryKindOfChoiceAndKindsDrawApart)
{
    engine::Random::InitState(7);
    const float mainFirst = engine::Random::Value();
    const auto banners = Draws(engine::Random::Stream("banners"), 8);
    const auto missions = Draws(engine::Random::Stream("missions"), 8);
    const float mainSecond = engine::Random::Value();

    engine::Random::InitState(7);
    EXPECT_EQ(engine::Random::Value(), mainFirst);
    // Drawing from a kind's source moves nothing of the main one.
    EXPECT_EQ(Draws(engine::Random::Stream("missions"), 8), missions);
    EXPECT_EQ(engine::Random::Value(), mainSecond);
    EXPECT_EQ(Draws(engine::Random::Stream("banners"), 8), banners);
    EXPECT_NE(banners, missions);

    engine::Random::InitState(8);
    EXPECT_NE(Draws(engine::Random::Stream("banners"), 8), banners) << "another seed, other draws";
}
