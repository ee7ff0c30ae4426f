/*
 * Vector arithmetic for game code, written over glm and working on values with no stored state.
 * The interpolating and stepping functions build on the small length helpers at the top, and they
 * branch early where a zero length or a degenerate angle would lead to a division by zero.
 * Smoothing is the one operation with memory, and that memory is the velocity the caller passes by
 * reference and must keep between frames. The 2D smoothing and the short 3D overload both end up
 * in the full 3D version.
 */
#include "engine/base/Vector.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/base/Mathf.h"
#include "engine/base/Time.h"

namespace engine {

float Vector::Magnitude(const glm::vec3& v) { return std::sqrt(glm::dot(v, v)); }
float Vector::SqrMagnitude(const glm::vec3& v) { return glm::dot(v, v); }

glm::vec3 Vector::Normalize(const glm::vec3& v)
{
    float m = Magnitude(v);
    // The cutoff keeps a tiny or zero vector from being divided by its own length, which would
    // give huge or NaN components.
    return m > 1e-5f ? v / m : glm::vec3(0.0f);
}

glm::vec2 Vector::Normalize(const glm::vec2& v)
{
    float m = std::sqrt(glm::dot(v, v));
    return m > 1e-5f ? v / m : glm::vec2(0.0f);
}

float Vector::Distance(const glm::vec3& a, const glm::vec3& b) { return Magnitude(a - b); }
float Vector::Dot(const glm::vec3& a, const glm::vec3& b) { return glm::dot(a, b); }
glm::vec3 Vector::Cross(const glm::vec3& a, const glm::vec3& b) { return glm::cross(a, b); }
glm::vec3 Vector::Scale(const glm::vec3& a, const glm::vec3& b) { return a * b; }

glm::vec3 Vector::ClampMagnitude(const glm::vec3& v, float maxLength)
{
    float sq = SqrMagnitude(v);
    // Comparing squares avoids a square root when nothing has to change. For (3, 4, 0) and a limit
    // of 2, 25 > 4, so the result is (1.2, 1.6, 0).
    if (sq > maxLength * maxLength)
        return v / std::sqrt(sq) * maxLength;
    return v;
}

glm::vec3 Vector::Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
glm::vec2 Vector::Lerp(const glm::vec2& a, const glm::vec2& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
glm::vec3 Vector::LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

glm::vec3 Vector::Slerp(const glm::vec3& a, const glm::vec3& b, float t)
{
    t = Mathf::Clamp01(t);
    const float ma = Magnitude(a);
    const float mb = Magnitude(b);
    // A zero-length end has no direction to turn from or to, so the blend is linear; t is already
    // clamped here.
    if (ma < 1e-6f || mb < 1e-6f)
        return LerpUnclamped(a, b, t);
    const glm::vec3 da = a / ma;
    const glm::vec3 db = b / mb;
    const float length = ma + (mb - ma) * t;
    // Rounding can push the dot product of two unit vectors just past 1, and acos would then
    // return NaN.
    const float d = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    const float theta = std::acos(d);
    // For nearly equal directions sin(theta) is close to 0, so the weights further down would
    // divide by almost nothing; a normalized linear blend is close enough.
    if (theta < 1e-5f)
        return Normalize(LerpUnclamped(da, db, t)) * length;
    glm::vec3 dir;
    // sin(theta) also nears 0 at half a turn. The helper axis switches from x to y when da lies
    // close to x, because the cross product would otherwise be too short to normalize well.
    if (theta > Mathf::PI - 1e-4f) {
        // Opposite directions: turn about any axis perpendicular to a.
        glm::vec3 axis = glm::cross(da, std::fabs(da.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
        axis = Normalize(axis);
        const float angle = theta * t;
        // Rotates da about the axis by the angle. From (1, 0, 0) to (-1, 0, 0) the axis is (0, 0,
        // 1), and t = 0.5 gives (0, 1, 0).
        dir = da * std::cos(angle) + glm::cross(axis, da) * std::sin(angle) + axis * glm::dot(axis, da) * (1.0f - std::cos(angle));
    } else {
        const float s = std::sin(theta);
        // The two weights keep the direction at unit length: at 90 degrees and t = 0.5 both are
        // about 0.707.
        dir = da * (std::sin((1.0f - t) * theta) / s) + db * (std::sin(t * theta) / s);
    }
    return dir * length;
}

glm::vec3 Vector::MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta)
{
    const glm::vec3 delta = target - current;
    const float sq = SqrMagnitude(delta);
    // A step that reaches the target returns it exactly, so there is no overshoot. The sign test
    // is needed because squaring would hide a negative step, which moves away from the target.
    // From 0 towards 10 on x, a step of 3 gives 3 and a step of 12 gives 10.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(sq) * maxDistanceDelta;
}

glm::vec2 Vector::MoveTowards(const glm::vec2& current, const glm::vec2& target, float maxDistanceDelta)
{
    const glm::vec2 delta = target - current;
    const float sq = glm::dot(delta, delta);
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(sq) * maxDistanceDelta;
}

glm::vec3 Vector::RotateTowards(const glm::vec3& current, const glm::vec3& target, float maxRadiansDelta,
                                float maxMagnitudeDelta)
{
    const float mc = Magnitude(current);
    const float mt = Magnitude(target);
    if (mc < 1e-6f || mt < 1e-6f)
        return MoveTowards(current, target, maxMagnitudeDelta);
    const glm::vec3 dc = current / mc;
    const glm::vec3 dt = target / mt;
    const float theta = std::acos(std::clamp(glm::dot(dc, dt), -1.0f, 1.0f));
    const float length = Mathf::MoveTowards(mc, mt, maxMagnitudeDelta);
    if (theta <= maxRadiansDelta || theta < 1e-6f)
        return dt * length;
    // The fraction of the full angle allowed in this step: 0.5 rad out of 2 rad gives t = 0.25.
    // Slerp clamps t, so a negative limit leaves the direction as it was.
    const float t = maxRadiansDelta / theta;
    return Normalize(Slerp(dc, dt, t)) * length;
}

float Vector::Angle(const glm::vec3& from, const glm::vec3& to)
{
    const float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denominator < 1e-15f)
        return 0.0f;
    const float d = std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}

float Vector::SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis)
{
    const float unsignedAngle = Angle(from, to);
    // The cross product points along the axis or against it, which picks the sign: from x to y is
    // +90 about +z and -90 about -z.
    return unsignedAngle * Mathf::Sign(glm::dot(axis, glm::cross(from, to)));
}

glm::vec3 Vector::Project(const glm::vec3& v, const glm::vec3& onNormal)
{
    const float sq = SqrMagnitude(onNormal);
    if (sq < Mathf::Epsilon)
        return glm::vec3(0.0f);
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2,
    // 0, 0) gives 6 / 4 = 1.5, hence (3, 0, 0).
    return onNormal * (glm::dot(v, onNormal) / sq);
}

glm::vec3 Vector::ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) { return v - Project(v, planeNormal); }

glm::vec3 Vector::Reflect(const glm::vec3& direction, const glm::vec3& normal)
{
    // The normal must have unit length, as it is not normalized here.
    return direction - 2.0f * glm::dot(normal, direction) * normal;
}

glm::vec3 Vector::SmoothDamp(const glm::vec3& current, glm::vec3 const& targetIn, glm::vec3& velocity, float smoothTime,
                             float maxSpeed, float deltaTime)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    glm::vec3 change = current - targetIn;
    const float maxChange = maxSpeed * smoothTime;
    const float sq = SqrMagnitude(change);
    // Caps the speed by pulling the goal closer: maxSpeed 10 and smoothTime 0.5 treat an offset of
    // 20 as one of 5.
    if (sq > maxChange * maxChange)
        change = change / std::sqrt(sq) * maxChange;
    const glm::vec3 target = current - change;
    const glm::vec3 k = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * k) * e;
    // From rest at 0 towards 10 with the numbers above, change and k are both -10, so the result
    // is about 2.63 and the velocity about 14.7.
    glm::vec3 result = target + (change + k) * e;
    // Past the target, per component: that component is the target, at rest.
    for (int i = 0; i < 3; ++i) {
        if ((targetIn[i] - current[i] > 0.0f) == (result[i] > targetIn[i])) {
            result[i] = targetIn[i];
            velocity[i] = 0.0f;
        }
    }
    return result;
}

glm::vec3 Vector::SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime)
{
    return SmoothDamp(current, target, velocity, smoothTime, Mathf::Infinity, Time::DeltaTime());
}

glm::vec2 Vector::SmoothDamp(const glm::vec2& current, const glm::vec2& targetIn, glm::vec2& velocity, float smoothTime,
                             float maxSpeed, float deltaTime)
{
    glm::vec3 v(velocity, 0.0f);
    glm::vec3 r = SmoothDamp(glm::vec3(current, 0.0f), glm::vec3(targetIn, 0.0f), v, smoothTime, maxSpeed, deltaTime);
    velocity = glm::vec2(v);
    return glm::vec2(r);
}

bool Vector::Approximately(const glm::vec3& a, const glm::vec3& b, float tolerance)
{
    return SqrMagnitude(a - b) <= tolerance * tolerance;
}

} // namespace engine
