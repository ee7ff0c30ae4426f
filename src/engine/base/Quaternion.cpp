/*
 * Builds, reads and blends rotations on top of glm, taking degrees and converting to radians
 * inside. Inputs that define no direction give the identity instead of NaN. Since q and -q are the
 * same rotation, the blends and the angle measures first settle on one sign, which keeps them on
 * the shorter arc. RotateTowards combines Angle with SlerpUnclamped and relies on Angle's exact 0
 * for nearly equal rotations.
 */
#include "engine/base/Quaternion.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/base/Mathf.h"
#include "engine/base/Vector.h"

namespace engine {

glm::quat Quaternion::Euler(float x, float y, float z)
{
    const glm::quat qx = glm::angleAxis(x * Mathf::Deg2Rad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(y * Mathf::Deg2Rad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(z * Mathf::Deg2Rad, glm::vec3(0, 0, 1));
    // The rightmost factor applies first. ToEulerAngles takes the matrix apart in this same order,
    // so the two must change together.
    return qy * qx * qz;
}

glm::quat Quaternion::Euler(const glm::vec3& d) { return Euler(d.x, d.y, d.z); }

glm::vec3 Quaternion::ToEulerAngles(const glm::quat& qIn)
{
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[column][row]; R = Ry Rx Rz gives R[1][2] = -sin(x).
    auto r = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the entry just past 1, where asin would give NaN.
    const float sx = std::clamp(-r(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y;
    float z;
    // The entries used here are all scaled by cos(x). Near ±90 degrees they vanish and atan2 would
    // return noise.
    if (std::fabs(sx) < 0.9999995f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {
        // Looking straight up or down: z folds into y.
        z = 0.0f;
        y = std::atan2(-r(2, 0), r(0, 0));
    }
    auto wrap = [](float radians) {
        float d = Mathf::Repeat(radians * Mathf::Rad2Deg, 360.0f);
        // Repeat can round a tiny negative angle up to 360 itself, which would fall outside the
        // promised range.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

glm::quat Quaternion::AngleAxis(float degrees, const glm::vec3& axis)
{
    const glm::vec3 n = Vector::Normalize(axis);
    if (n == glm::vec3(0.0f))
        return Identity();
    return glm::angleAxis(degrees * Mathf::Deg2Rad, n);
}

void Quaternion::ToAngleAxis(const glm::quat& qIn, float& degrees, glm::vec3& axis)
{
    glm::quat q = glm::normalize(qIn);
    // Picks the sign that keeps the angle within [0, 180]: 270 degrees about Y is reported as 90
    // about -Y.
    if (q.w < 0.0f)
        q = -q;
    const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
    degrees = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    // s is the sine of half the angle. Near 0 the axis is undefined, so X stands in.
    axis = s < 1e-6f ? glm::vec3(1, 0, 0) : glm::vec3(q.x, q.y, q.z) / s;
}

glm::quat Quaternion::LookRotation(const glm::vec3& forward, const glm::vec3& up)
{
    const glm::vec3 z = Vector::Normalize(forward);
    if (z == glm::vec3(0.0f))
        return Identity();
    glm::vec3 x = glm::cross(up, z);
    if (Vector::SqrMagnitude(x) < 1e-12f) {
        // Up parallel to forward: any perpendicular right axis will do.
        return FromToRotation(glm::vec3(0, 0, 1), z);
    }
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat Quaternion::FromToRotation(const glm::vec3& from, const glm::vec3& to)
{
    const glm::vec3 a = Vector::Normalize(from);
    const glm::vec3 b = Vector::Normalize(to);
    if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f))
        return Identity();
    const float d = glm::dot(a, b);
    if (d > 1.0f - 1e-7f)
        return Identity();
    // For opposite vectors both 1 + d and the cross product vanish. A half turn about any
    // perpendicular works: X × a, or Y × a when a lies along X.
    if (d < -1.0f + 1e-6f) {
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (Vector::SqrMagnitude(axis) < 1e-8f)
            axis = glm::cross(glm::vec3(0, 1, 0), a);
        return glm::angleAxis(Mathf::PI, glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(a, b);
    // The parts are 1 + cos and sin of the angle, whose ratio is the tangent of its half. At 90
    // degrees they are 1 and 1, normalised to 0.707 each.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat Quaternion::Inverse(const glm::quat& q) { return glm::inverse(q); }

float Quaternion::Dot(const glm::quat& a, const glm::quat& b) { return glm::dot(a, b); }

float Quaternion::Angle(const glm::quat& a, const glm::quat& b)
{
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Rotations closer than about 0.16 degrees count as equal, because acos is too coarse near 1.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

glm::quat Quaternion::SlerpUnclamped(const glm::quat& aIn, const glm::quat& bIn, float t)
{
    glm::quat a = glm::normalize(aIn);
    glm::quat b = glm::normalize(bIn);
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    // With a tiny angle, the division by its sine below loses precision, so nearby rotations blend
    // linearly.
    if (d > 0.9995f)
        return glm::normalize(glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                        a.z + (b.z - a.z) * t));
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return glm::normalize(glm::quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

glm::quat Quaternion::Slerp(const glm::quat& a, const glm::quat& b, float t)
{
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

glm::quat Quaternion::Lerp(const glm::quat& aIn, const glm::quat& bIn, float t)
{
    t = Mathf::Clamp01(t);
    glm::quat a = glm::normalize(aIn);
    glm::quat b = glm::normalize(bIn);
    if (glm::dot(a, b) < 0.0f)
        b = -b;
    return glm::normalize(
        glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}

glm::quat Quaternion::RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegreesDelta)
{
    const float angle = Angle(from, to);
    // Lands exactly on the goal and avoids dividing by zero below.
    if (angle == 0.0f)
        return to;
    // 30 of 90 degrees gives t = 1/3; the cap prevents overshoot.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

glm::quat Quaternion::Normalize(const glm::quat& q)
{
    const float len = glm::length(q);
    return len < 1e-8f ? Identity() : q / len;
}

} // namespace engine
