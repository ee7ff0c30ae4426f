#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Rotation helpers over glm::quat. Angles in degrees; Euler angles are
// applied Z first, then X, then Y (so Euler(x, y, z) = Ry × Rx × Rz).
class Quaternion {
public:
    static glm::quat Identity() { return {1.0f, 0.0f, 0.0f, 0.0f}; }
    static glm::quat Euler(float x, float y, float z);
    static glm::quat Euler(const glm::vec3& degrees);
    // Euler angles of a rotation, each in [0, 360).
    static glm::vec3 ToEulerAngles(const glm::quat& q);
    static glm::quat AngleAxis(float degrees, const glm::vec3& axis);
    static void ToAngleAxis(const glm::quat& q, float& degrees, glm::vec3& axis);
    // Forward axis along `forward`, up axis as close to `up` as possible;
    // identity for a zero forward.
    static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0.0f, 1.0f, 0.0f});
    static glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
    static glm::quat Inverse(const glm::quat& q);
    static float Dot(const glm::quat& a, const glm::quat& b);
    // The angle in degrees between two rotations.
    static float Angle(const glm::quat& a, const glm::quat& b);
    // Spherical interpolation along the shorter arc, t clamped to [0, 1].
    static glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
    static glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
    // Normalised linear blend along the shorter arc, t clamped.
    static glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t);
    // Turns from towards to by at most maxDegreesDelta.
    static glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegreesDelta);
    static glm::quat Normalize(const glm::quat& q);
};

} // namespace engine
