/*
 * Evaluates quadratic Bezier curves: points, derivatives, arc length and the normal of the curve's
 * plane. The vector overloads share templates for points and derivatives, and all Length overloads
 * reduce their points to three dot products for LengthOf, so one formula serves every dimension.
 * Nothing is stored between calls.
 */
#include "core/ZindleBezier.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace korvan {

namespace {

// The length formula over the three dot products of A = 2 (P1 - P0) and
// B = P0 - 2 P1 + P2.
float LengthOf(float bb, float ab, float aa)
{
    // The derivative is A + 2Bt, so the squared speed is a t^2 + b t + c with these coefficients.
    // The result is the integral of its square root over 0..1; s and bigC are twice the speed at
    // the end and at the start.
    const float a = 4.0f * bb;
    const float b = 4.0f * ab;
    const float c = aa;
    const float s = 2.0f * std::sqrt(a + b + c);
    const float q = std::sqrt(a);
    const float bigQ = 2.0f * a * q;
    const float bigC = 2.0f * std::sqrt(c);
    // When B is zero this is 0/0, and the NaN carries through to the result.
    const float k = b / q;
    return (bigQ * s + q * b * (s - bigC) + (4.0f * c * a - b * b) * std::log((2.0f * q + k + s) / (k + bigC))) /
           (4.0f * bigQ);
}

template <class V>
V ComputeOf(const V& p0, const V& p1, const V& p2, float t)
{
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

template <class V>
V DerivativeOf(const V& p0, const V& p1, const V& p2, float t)
{
    // Runs from 2 (P1 - P0) at t = 0 to 2 (P2 - P1) at t = 1; it is not a unit vector.
    return 2.0f * t * (p2 - p1) + (2.0f - 2.0f * t) * (p1 - p0);
}

} // namespace

float ZindleBezier::Compute(float p0, float p1, float p2, float t)
{
    // The same curve as ComputeOf, multiplied out in powers of t: 0, 1, 4 at t = 0.5 gives 0 + 1 +
    // 0.5 = 1.5.
    return p0 + 2.0f * (p1 - p0) * t + (p2 - 2.0f * p1 + p0) * t * t;
}

glm::vec2 ZindleBezier::Compute(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, float t)
{
    return ComputeOf(p0, p1, p2, t);
}

glm::vec3 ZindleBezier::Compute(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t)
{
    return ComputeOf(p0, p1, p2, t);
}

float ZindleBezier::Derivative(float p0, float p1, float p2, float t) { return DerivativeOf(p0, p1, p2, t); }

glm::vec2 ZindleBezier::Derivative(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, float t)
{
    return DerivativeOf(p0, p1, p2, t);
}

glm::vec3 ZindleBezier::Derivative(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t)
{
    return DerivativeOf(p0, p1, p2, t);
}

float ZindleBezier::DerivativePre(float d1, float d2, float t) { return 2.0f * t * d2 + (2.0f - 2.0f * t) * d1; }

glm::vec2 ZindleBezier::DerivativePre(const glm::vec2& d1, const glm::vec2& d2, float t)
{
    return 2.0f * t * d2 + (2.0f - 2.0f * t) * d1;
}

glm::vec3 ZindleBezier::DerivativePre(const glm::vec3& d1, const glm::vec3& d2, float t)
{
    return 2.0f * t * d2 + (2.0f - 2.0f * t) * d1;
}

float ZindleBezier::Length(float p0, float p1, float p2)
{
    const float a = 2.0f * (p1 - p0);
    const float b = p0 - 2.0f * p1 + p2;
    return LengthOf(b * b, a * b, a * a);
}

float ZindleBezier::Length(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2)
{
    const glm::vec2 a = 2.0f * (p1 - p0);
    const glm::vec2 b = p0 - 2.0f * p1 + p2;
    return LengthOf(glm::dot(b, b), glm::dot(a, b), glm::dot(a, a));
}

float ZindleBezier::Length(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
{
    const glm::vec3 a = 2.0f * (p1 - p0);
    const glm::vec3 b = p0 - 2.0f * p1 + p2;
    return LengthOf(glm::dot(b, b), glm::dot(a, b), glm::dot(a, a));
}

glm::vec3 ZindleBezier::Binormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
{
    // Zero when the three points lie on one line, so callers that normalise it must handle that.
    return glm::cross(p1 - p0, p2 - p0);
}

} // namespace korvan
