/*
 * Solves projectile motion from the gravity, the launch angle, the speed and the distance. Reading
 * an unset quantity of an instance fills it from the set ones through a static solver. A kept
 * value is not derived again when an input changes later, so the known quantities have to be set
 * before the first read. FindLaunchVelocity uses the speed solver directly and turns the result
 * into a vector.
 */
#include "core/Parabola.h"

#include <cmath>

#include "engine/physics/Physics.h"

namespace korvan {

namespace {
constexpr float DEG_TO_RAD = 3.14159265358979f / 180.0f;

// The magnitude of the gravity, for the relations written for a positive g.
float G()
{
    return std::fabs(Parabola::gravity());
}
} // namespace

float Parabola::gravity()
{
    static const float g = engine::Physics::gravity().y;
    return g;
}

float Parabola::distance()
{
    if (!distance_ && angle_ && speed_)
        distance_ = SolveDistance(*angle_, *speed_, yDisplacement_);
    return distance_.value_or(0.0f);
}

float Parabola::flightTime()
{
    if (!flightTime_ && angle_ && speed_)
        flightTime_ = SolveFlightTime(*angle_, yDisplacement_, *speed_);
    return flightTime_.value_or(0.0f);
}

float Parabola::speed()
{
    if (!speed_ && angle_ && distance_)
        speed_ = SolveSpeed(*angle_, yDisplacement_, *distance_);
    return speed_.value_or(0.0f);
}

float Parabola::angle()
{
    if (!angle_ && speed_ && distance_)
        angle_ = SolveAngle(*speed_, *distance_);
    return angle_.value_or(0.0f);
}

float Parabola::maximumHeight()
{
    if (!maximumHeight_ && angle_ && speed_)
        maximumHeight_ = SolveMaximumHeight(*angle_, *speed_);
    return maximumHeight_.value_or(0.0f);
}

// The square-root terms take the signed gravity (2 g Δy is the loss of
// vertical speed squared up to the end height); the divisions take its
// magnitude, so the results keep their physical sign.
float Parabola::SolveDistance(float angle, float speed, float yDisplacement)
{
    float vy = std::sin(angle) * speed;
    // The root is real only for an end no higher than the peak; above it the result is NaN. With
    // gravity -9.81, 45 degrees, speed 10 and level ground: 7.07 / 9.81 × 14.14, about 10.2.
    return std::cos(angle) * speed / G() * (vy + std::sqrt(vy * vy + 2.0f * gravity() * yDisplacement));
}

float Parabola::SolveFlightTime(float angle, float yDisplacement, float speed)
{
    float vy = std::sin(angle) * speed;
    return vy / G() + std::sqrt(vy * vy + 2.0f * gravity() * yDisplacement) / G();
}

float Parabola::SolveSpeed(float angle, float yDisplacement, float distance)
{
    float c = std::cos(angle);
    // Gravity is negative, so the divisor must be too: the end has to lie below the straight line
    // of launch, else the result is NaN. At 45 degrees over 10 on level ground: sqrt(2 × 100 ×
    // -9.81 / -20), about 9.9.
    return std::sqrt((1.0f / (c * c)) * distance * distance * gravity() /
                     (2.0f * yDisplacement - 2.0f * distance * std::tan(angle)));
}

float Parabola::SolveSpeed(float angle, const glm::vec3& displacement)
{
    return SolveSpeed(angle, displacement.y, std::hypot(displacement.x, displacement.z));
}

float Parabola::SolveAngle(float speed, float distance)
{
    // The level-ground range relation has two answers; asin gives the flatter one, at most 45
    // degrees. A distance beyond speed² / G() gives NaN.
    return std::asin(G() * distance / (speed * speed)) / 2.0f;
}

float Parabola::SolveMaximumHeight(float angle, float speed)
{
    float s = std::sin(angle);
    return s * s * speed * speed / (2.0f * G());
}

glm::vec3 Parabola::FindLaunchVelocity(const glm::vec3& start, const glm::vec3& end, float horizonAngle)
{
    glm::vec3 d = end - start;
    float horizontal = std::hypot(d.x, d.z);
    float s = SolveSpeed(horizonAngle * DEG_TO_RAD, d.y, horizontal);
    float heading = std::atan2(d.x, d.z); // from +z towards +x
    float elevation = horizonAngle * DEG_TO_RAD;
    glm::vec3 direction(std::sin(heading) * std::cos(elevation), std::sin(elevation),
                        std::cos(heading) * std::cos(elevation));
    return direction * s;
}

} // namespace korvan
