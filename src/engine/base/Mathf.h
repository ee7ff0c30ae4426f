#pragma once

#include <limits>

namespace engine {

// Scalar maths with the game's shared meanings: Lerp clamps t to [0, 1],
// Sign(0) is 1, Approximately compares relative to the operands' size,
// Repeat wraps, PerlinNoise stays in [0, 1]. Angles in degrees.
class Mathf {
public:
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 57.29578f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    // The smallest positive float (denormal).
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static float Clamp(float v, float min, float max);
    static int Clamp(int v, int min, int max);
    static float Clamp01(float v);

    static float Lerp(float a, float b, float t);
    static float LerpUnclamped(float a, float b, float t);
    // Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
    static float InverseLerp(float a, float b, float v);
    // Lerp along the shorter way round the circle.
    static float LerpAngle(float a, float b, float t);

    // Moves current towards target by at most maxDelta (a negative maxDelta moves away).
    static float MoveTowards(float current, float target, float maxDelta);
    static float MoveTowardsAngle(float current, float target, float maxDelta);

    // 1 for values >= 0 (Sign(0) == 1), else -1.
    static float Sign(float v);
    // |b - a| < max(1e-6 × max(|a|, |b|), 8 × the smallest positive float).
    static bool Approximately(float a, float b);

    // v - floor(v / length) × length.
    static float Repeat(float v, float length);
    static float PingPong(float t, float length);
    // The shortest difference between two angles, in (-180, 180].
    static float DeltaAngle(float current, float target);
    // Hermite interpolation between from and to with t clamped.
    static float SmoothStep(float from, float to, float t);

    // Critically damped smoothing of current towards target over roughly
    // smoothTime seconds (at least 0.0001), carrying the rate in
    // currentVelocity, changing by at most maxSpeed × smoothTime per call;
    // never overshoots the target.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
    // The same over this frame's game time, without a rate limit / with one.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float maxSpeed, float deltaTime);

    // Two-dimensional gradient noise in [0, 1]; smooth, repeating every 256
    // units; 0.5 for infinite or NaN coordinates.
    static float PerlinNoise(float x, float y);

    static int RoundToInt(float v); // halves to even
    static int FloorToInt(float v);
    static int CeilToInt(float v);
    static bool IsPowerOfTwo(int v);
    static int NextPowerOfTwo(int v);
};

} // namespace engine
