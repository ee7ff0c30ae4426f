#include "engine/base/Random.h"

#include <random>

namespace engine {
namespace {
bool seeded = false;
uint32_t sessionSeed = 0;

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
    seeded = true;
    sessionSeed = seed;
}

std::mt19937 Random::Stream(std::string_view kind)
{
    if (!seeded)
        return std::mt19937(std::random_device{}());
    // FNV-1a of the kind, so that every kind draws apart from one seed.
    uint32_t h = 2166136261u;
    for (char c : kind)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    std::seed_seq seq{sessionSeed, h};
    return std::mt19937(seq);
}

} // namespace engine
