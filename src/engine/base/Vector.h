#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Vector helpers over glm with the game's shared meanings (lerps clamp t,
// slerp is spherical with t clamped, angles in degrees).
class Vector {
public:
    static constexpr glm::vec3 zero{0.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 one{1.0f, 1.0f, 1.0f};
    static constexpr glm::vec3 forward{0.0f, 0.0f, 1.0f};
    static constexpr glm::vec3 back{0.0f, 0.0f, -1.0f};
    static constexpr glm::vec3 up{0.0f, 1.0f, 0.0f};
    static constexpr glm::vec3 down{0.0f, -1.0f, 0.0f};
    static constexpr glm::vec3 right{1.0f, 0.0f, 0.0f};
    static constexpr glm::vec3 left{-1.0f, 0.0f, 0.0f};

    static float Magnitude(const glm::vec3& v);
    static float SqrMagnitude(const glm::vec3& v);
    // The unit vector, or zero for vectors shorter than 1e-5.
    static glm::vec3 Normalize(const glm::vec3& v);
    static glm::vec2 Normalize(const glm::vec2& v);
    static float Distance(const glm::vec3& a, const glm::vec3& b);
    static float Dot(const glm::vec3& a, const glm::vec3& b);
    static glm::vec3 Cross(const glm::vec3& a, const glm::vec3& b);
    static glm::vec3 Scale(const glm::vec3& a, const glm::vec3& b);
    static glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength);

    static glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
    static glm::vec2 Lerp(const glm::vec2& a, const glm::vec2& b, float t);
    static glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t);
    // Spherical interpolation of direction and linear of length, t clamped.
    static glm::vec3 Slerp(const glm::vec3& a, const glm::vec3& b, float t);
    static glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta);
    static glm::vec2 MoveTowards(const glm::vec2& current, const glm::vec2& target, float maxDistanceDelta);
    // Turns current towards target by at most maxRadiansDelta and changes its
    // length by at most maxMagnitudeDelta.
    static glm::vec3 RotateTowards(const glm::vec3& current, const glm::vec3& target, float maxRadiansDelta,
                                   float maxMagnitudeDelta);

    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(const glm::vec3& from, const glm::vec3& to);
    // Angle with the sign of axis · (from × to).
    static float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
    static glm::vec3 Project(const glm::vec3& v, const glm::vec3& onNormal);
    static glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);
    static glm::vec3 Reflect(const glm::vec3& direction, const glm::vec3& normal);

    // Critically damped smoothing towards target (see Mathf::SmoothDamp):
    // the same formulas per component, except that the offset is shortened
    // to length maxSpeed × smoothTime when longer, and the target counts as
    // passed when dot(target - current, result - target) > 0.
    static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& currentVelocity,
                                float smoothTime, float maxSpeed, float deltaTime);
    static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& currentVelocity,
                                float smoothTime);
    static glm::vec2 SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& currentVelocity,
                                float smoothTime, float maxSpeed, float deltaTime);

    static bool Approximately(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-5f);
};

} // namespace engine
