#include "engine/base/SeededRandom.h"

#include <chrono>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace engine {
namespace {
constexpr int32_t MBIG = std::numeric_limits<int32_t>::max();
constexpr int32_t MSEED = 161803398;
// The class-library form multiplies by this constant instead of dividing by
// MBIG; the two differ in the last bit for some samples, and Next(a, b)
// depends on the product, so it is kept as it is.
constexpr double INV_MBIG = 1.0 / MBIG;

int32_t Wrap(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t ClockSeed()
{
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<int32_t>(ticks & 0x7fffffff);
}
} // namespace

SeededRandom::SeededRandom() : SeededRandom(ClockSeed()) {}

SeededRandom::SeededRandom(int32_t seed)
{
    int32_t subtraction = (seed == std::numeric_limits<int32_t>::min()) ? MBIG : std::abs(seed);
    int32_t mj = MSEED - subtraction;
    seedArray_[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        int ii = (21 * i) % 55;
        seedArray_[ii] = mk;
        mk = Wrap(static_cast<int64_t>(mj) - mk);
        if (mk < 0)
            mk += MBIG;
        mj = seedArray_[ii];
    }
    for (int k = 1; k < 5; ++k) {
        for (int i = 1; i < 56; ++i) {
            // The class-library form relies on wrapping 32-bit arithmetic here
            // (large seeds leave a negative value in slot 55).
            seedArray_[i] = Wrap(static_cast<int64_t>(seedArray_[i]) - seedArray_[1 + (i + 30) % 55]);
            if (seedArray_[i] < 0)
                seedArray_[i] += MBIG;
        }
    }
    inext_ = 0;
    inextp_ = 21;
}

int32_t SeededRandom::Sample()
{
    int locINext = inext_ + 1;
    int locINextp = inextp_ + 1;
    if (locINext >= 56)
        locINext = 1;
    if (locINextp >= 56)
        locINextp = 1;
    int32_t retVal = seedArray_[locINext] - seedArray_[locINextp];
    if (retVal == MBIG)
        --retVal;
    if (retVal < 0)
        retVal += MBIG;
    seedArray_[locINext] = retVal;
    inext_ = locINext;
    inextp_ = locINextp;
    return retVal;
}

int32_t SeededRandom::Next()
{
    return Sample();
}

double SeededRandom::NextDouble()
{
    return Sample() * INV_MBIG;
}

int32_t SeededRandom::Next(int32_t n)
{
    if (n < 0)
        throw std::invalid_argument("SeededRandom::Next: negative bound");
    return static_cast<int32_t>(NextDouble() * n);
}

int32_t SeededRandom::Next(int32_t a, int32_t b)
{
    if (a > b)
        throw std::invalid_argument("SeededRandom::Next: minimum greater than maximum");
    int64_t range = static_cast<int64_t>(b) - a;
    return static_cast<int32_t>(static_cast<int64_t>(NextDouble() * static_cast<double>(range)) + a);
}

} // namespace engine
