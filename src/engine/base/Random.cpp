#include "engine/base/Random.h"

#include <random>

namespace engine {
namespace {
std::mt19937& Source()
{
    static std::mt19937 source{std::random_device{}()};
    return source;
}
} // namespace

float Random::Value()
{
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly.
    uint32_t bits = Source()() >> 8;
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float min, float max)
{
    return min + (max - min) * Value();
}

int Random::Range(int min, int max)
{
    if (max <= min)
        return min;
    std::uniform_int_distribution<int64_t> dist(min, static_cast<int64_t>(max) - 1);
    return static_cast<int>(dist(Source()));
}

void Random::InitState(uint32_t seed)
{
    Source().seed(seed);
}

} // namespace engine
