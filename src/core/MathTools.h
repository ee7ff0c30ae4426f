#pragma once

#include <span>

#include <glm/vec3.hpp>

namespace korvan {

// Angles about an axis, magnitude maxima and random directions. Main thread
// (RandomVector3 draws from the engine's unseeded source).
class MathTools {
public:
    // atan2(axis · (from × to), from · to) in degrees; the axis is not
    // normalised first.
    static float AngleSigned(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
    // a when |a| > |b|, else b (b on ties).
    static float AbsMax(float a, float b);
    // The largest element by signed value (not by magnitude); 0 for none.
    static float AbsMax(std::span<const float> values);
    // A random unit direction with non-negative x, y and z.
    static glm::vec3 RandomVector3();
};

} // namespace korvan
