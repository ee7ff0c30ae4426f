/*
 * Computes scalar helpers for interpolation, angles, smoothing, noise and powers of two. The angle
 * functions reduce a difference with Repeat and then build on the plain versions, which is why
 * their results can leave [0, 360). The shorter SmoothDamp forms read the frame time from Time and
 * pass it to the full one, whose only state is the velocity the caller keeps between calls.
 * PerlinNoise hashes lattice corners through a fixed table, so equal coordinates give equal
 * values.
 */
#include "engine/base/Mathf.h"

#include "engine/base/Time.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

// The lower bound is tested first. A NaN fails both comparisons and comes back unchanged.
float Mathf::Clamp(float v, float min, float max) { return v < min ? min : (v > max ? max : v); }
int Mathf::Clamp(int v, int min, int max) { return v < min ? min : (v > max ? max : v); }
float Mathf::Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

float Mathf::Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Mathf::LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float Mathf::InverseLerp(float a, float b, float v)
{
    // Avoids dividing by zero. Reversed ends work: a = 10, b = 0, v = 2.5 gives -7.5 / -10 = 0.75.
    if (a == b)
        return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float Mathf::LerpAngle(float a, float b, float t)
{
    // From 350 to 10, Repeat(-340, 360) is 20, so halfway is 360. The result is not wrapped back.
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return a + delta * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    // Returning target itself ends the approach exactly, without overshoot or a rounding
    // remainder.
    if (std::fabs(target - current) <= maxDelta)
        return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta)
{
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta)
        return target;
    // Unwraps the target next to current, so that the plain move goes the short way: 350 towards
    // 10 by 5 aims at 370 and gives 355.
    target = current + delta;
    return MoveTowards(current, target, maxDelta);
}

float Mathf::Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

bool Mathf::Approximately(float a, float b)
{
    // The second term keeps the threshold above zero when both values are 0, where the strict
    // comparison would otherwise fail.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Floor makes negative values wrap upwards: Repeat(-20, 360) is 340. A tiny negative v can round
// to length itself.
float Mathf::Repeat(float v, float length) { return v - std::floor(v / length) * length; }

float Mathf::PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    // A triangle wave of period 2 × length: for length 3, t = 4 gives 3 - |4 - 3| = 2.
    return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f)
        delta -= 360.0f;
    return delta;
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Rational approximation of exp(-x): smoothTime 0.5 and deltaTime 0.25 give omega 4, x = 1 and
    // e = 0.3683, against 0.3679. With deltaTime 0 it is 1 and k is 0, so value and velocity stay
    // as they were.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float k = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * k) * e;
    float result = target + (change + k) * e;
    // True when the step ended beyond the target as seen from current. Snapping and clearing the
    // velocity stops it swinging back.
    if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
        result = originalTarget;
        currentVelocity = 0.0f;
    }
    return result;
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, Time::DeltaTime());
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, Time::DeltaTime());
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime)
{
    // Unwraps the target to within half a turn of current, so the spring takes the short way: 350
    // towards 10 aims at 370.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

namespace {
// Ken Perlin's reference permutation, repeated.
constexpr std::array<int, 256> PERM_BASE = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps any index, so sums such as Perm(xi) + yi + 1 need no second copy of the table.
int Perm(int i) { return PERM_BASE[static_cast<size_t>(i & 255)]; }

// Has zero slope and curvature at 0 and 1, so neighbouring cells join smoothly.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The dot product of a corner's gradient, chosen by the low three hash bits, with the offset from
// that corner.
float Grad(int hash, float x, float y)
{
    // Eight gradient directions in the plane.
    switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
    }
}
} // namespace

float Mathf::PerlinNoise(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.5f;
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    // The lattice cell modulo 256, exact for every float (wider ones are whole numbers).
    auto cell = [](float f) {
        // Reduced before the conversion, because casting a float outside int's range is undefined.
        // Cell -1 becomes 255.
        const double m = std::fmod(static_cast<double>(f), 256.0);
        return static_cast<int>(m < 0.0 ? m + 256.0 : m) & 255;
    };
    const int xi = cell(fx);
    const int yi = cell(fy);
    const float xf = x - fx;
    const float yf = y - fy;
    const float u = Fade(xf);
    const float v = Fade(yf);
    const int aa = Perm(Perm(xi) + yi);
    const int ab = Perm(Perm(xi) + yi + 1);
    const int ba = Perm(Perm(xi + 1) + yi);
    const int bb = Perm(Perm(xi + 1) + yi + 1);
    // Offsets are measured from each corner, hence the - 1. At whole coordinates the weights and
    // the near corner's product are 0, so the noise is 0.5.
    const float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1.0f, yf), u);
    const float x2 = LerpUnclamped(Grad(ab, xf, yf - 1.0f), Grad(bb, xf - 1.0f, yf - 1.0f), u);
    const float n = LerpUnclamped(x1, x2, v); // within [-1, 1] for these gradients
    return Clamp01((n + 1.0f) * 0.5f);
}

// Follows the current rounding mode, by default 2.5 to 2 and 3.5 to 4. As in the next two, v must
// fit an int.
int Mathf::RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
int Mathf::FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
int Mathf::CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
bool Mathf::IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

int Mathf::NextPowerOfTwo(int v)
{
    if (v <= 1)
        return 1;
    // Subtracting 1 first lets a power of two map to itself. The shifts then fill every bit below
    // the highest: 9 gives 8, 15, then 16. v must not exceed 2^30, as the next power does not fit
    // an int.
    unsigned u = static_cast<unsigned>(v - 1);
    u |= u >> 1;
    u |= u >> 2;
    u |= u >> 4;
    u |= u >> 8;
    u |= u >> 16;
    return static_cast<int>(u + 1);
}

} // namespace engine
