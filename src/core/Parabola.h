#pragma once

#include <optional>

#include <glm/vec3.hpp>

namespace korvan {

// A projectile solver under the physics gravity. An instance holds the
// vertical displacement (end height minus start height) and any of five
// quantities; reading one that is not set derives it when everything it
// needs is known (and keeps it), else gives 0 and keeps nothing.
//
// `gravity` is the signed vertical component of the physics gravity (negative
// under normal gravity), read once on first use. All results are physical
// quantities: distances, times, heights and speeds are positive for a real
// trajectory.
class Parabola {
public:
    explicit Parabola(float yDisplacement) : yDisplacement_(yDisplacement) {}

    static float gravity();

    float yDisplacement() const { return yDisplacement_; }

    // Horizontal distance; needs angle, speed.
    float distance();
    void SetDistance(float value) { distance_ = value; }
    // Seconds of flight; needs angle, speed.
    float flightTime();
    void SetFlightTime(float value) { flightTime_ = value; }
    // Launch speed; needs angle, distance.
    float speed();
    void SetSpeed(float value) { speed_ = value; }
    // Launch angle above the horizontal, radians; needs speed, distance.
    float angle();
    void SetAngle(float value) { angle_ = value; }
    // Highest rise above the start; needs angle, speed.
    float maximumHeight();
    void SetMaximumHeight(float value) { maximumHeight_ = value; }

    bool HasDistance() const { return distance_.has_value(); }
    bool HasFlightTime() const { return flightTime_.has_value(); }
    bool HasSpeed() const { return speed_.has_value(); }
    bool HasAngle() const { return angle_.has_value(); }
    bool HasMaximumHeight() const { return maximumHeight_.has_value(); }

    // Angles in radians.
    static float SolveDistance(float angle, float speed, float yDisplacement);
    static float SolveFlightTime(float angle, float yDisplacement, float speed);
    static float SolveSpeed(float angle, float yDisplacement, float distance);
    static float SolveSpeed(float angle, const glm::vec3& displacement);
    static float SolveAngle(float speed, float distance);
    static float SolveMaximumHeight(float angle, float speed);

    // The launch velocity that reaches end from start when fired
    // horizonAngle degrees above the horizontal.
    static glm::vec3 FindLaunchVelocity(const glm::vec3& start, const glm::vec3& end, float horizonAngle);

private:
    float yDisplacement_;
    std::optional<float> distance_;
    std::optional<float> flightTime_;
    std::optional<float> speed_;
    std::optional<float> angle_;
    std::optional<float> maximumHeight_;
};

} // namespace korvan
