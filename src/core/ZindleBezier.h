#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace korvan {

// Quadratic Bezier maths: P0 start, P1 control, P2 end, t in 0..1. Every
// function has a float, a 2D and a 3D form.
struct ZindleBezier {
    static float Compute(float p0, float p1, float p2, float t);
    static glm::vec2 Compute(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, float t);
    static glm::vec3 Compute(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t);

    static float Derivative(float p0, float p1, float p2, float t);
    static glm::vec2 Derivative(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2, float t);
    static glm::vec3 Derivative(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, float t);

    // The derivative from the differences d1 = P1 - P0 and d2 = P2 - P1.
    static float DerivativePre(float d1, float d2, float t);
    static glm::vec2 DerivativePre(const glm::vec2& d1, const glm::vec2& d2, float t);
    static glm::vec3 DerivativePre(const glm::vec3& d1, const glm::vec3& d2, float t);

    // The closed-form arc length. Degenerate shapes (a straight segment with
    // its control point in the middle, a point) give a non-finite value,
    // which callers replace by the chord.
    static float Length(float p0, float p1, float p2);
    static float Length(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2);
    static float Length(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);

    // cross(P1 - P0, P2 - P0), not normalised.
    static glm::vec3 Binormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2);
};

} // namespace korvan
