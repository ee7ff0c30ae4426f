/*
 * Checks the projectile maths in two ways: quantities derived from a few known ones are compared
 * with the textbook formulas, and a computed launch velocity is flown to see whether it arrives.
 * Gravity is read from the class, so the expected values follow it.
 */
#include "core/Parabola.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

using korvan::Parabola;

namespace {

TEST(Parabola, DerivesWhatItCanAndKeepsIt)
{
    // One known value is not enough to derive the rest. The getters then give 0, and the Has
    // methods tell that from a real zero.
    Parabola onlyDisplacement(1.0f);
    EXPECT_EQ(onlyDisplacement.distance(), 0.0f);
    EXPECT_EQ(onlyDisplacement.flightTime(), 0.0f);
    EXPECT_EQ(onlyDisplacement.speed(), 0.0f);
    EXPECT_EQ(onlyDisplacement.angle(), 0.0f);
    EXPECT_EQ(onlyDisplacement.maximumHeight(), 0.0f);
    EXPECT_FALSE(onlyDisplacement.HasDistance() || onlyDisplacement.HasFlightTime() || onlyDisplacement.HasSpeed() ||
                 onlyDisplacement.HasAngle() || onlyDisplacement.HasMaximumHeight());

    const float g = std::fabs(Parabola::gravity());
    ASSERT_GT(g, 0.0f);
    // Radians here, while FindLaunchVelocity below takes degrees.
    const float angle = 3.14159265f / 4.0f;
    const float speed = 10.0f;
    Parabola level(0.0f);
    level.SetAngle(angle);
    level.SetSpeed(speed);
    EXPECT_NEAR(level.distance(), speed * speed / g, 1e-3f); // range at 45 degrees
    EXPECT_NEAR(level.flightTime(), 2.0f * speed * std::sin(angle) / g, 1e-4f);
    // The 0.5 is the squared sine of 45 degrees. Were g 10, the height would be 2.5 and the range
    // 10.
    EXPECT_NEAR(level.maximumHeight(), speed * speed * 0.5f / (2.0f * g), 1e-4f);
    EXPECT_TRUE(level.HasDistance() && level.HasFlightTime() && level.HasMaximumHeight());

    // Speed back from the distance, and the angle from speed and distance.
    Parabola back(0.0f);
    back.SetAngle(angle);
    back.SetDistance(level.distance());
    EXPECT_NEAR(back.speed(), speed, 1e-3f);
    Parabola aim(0.0f);
    // 45 degrees gives the longest range, so the low and the high solution meet in one angle.
    aim.SetSpeed(speed);
    aim.SetDistance(level.distance());
    EXPECT_NEAR(aim.angle(), angle, 1e-3f);
}

TEST(Parabola, LaunchVelocityReachesTheTarget)
{
    const float g = std::fabs(Parabola::gravity());
    glm::vec3 v = Parabola::FindLaunchVelocity({0, 0, 0}, {0, 0, 10}, 45.0f);
    EXPECT_NEAR(glm::length(v), std::sqrt(g * 10.0f), 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, v.z, 1e-3f);

    // Simulate to a higher target off the axes.
    const glm::vec3 start(1, 2, 3), end(7, 4, -5);
    // The target lies 2 higher and 10 away on the ground, from offsets 6 and -8.
    glm::vec3 launch = Parabola::FindLaunchVelocity(start, end, 50.0f);
    glm::vec3 flat(end.x - start.x, 0, end.z - start.z);
    float horizontalSpeed = std::hypot(launch.x, launch.z);
    // Gravity does not change the horizontal speed, so the ground distance alone gives the flight
    // time.
    float t = glm::length(flat) / horizontalSpeed;
    glm::vec3 at = start + launch * t + glm::vec3(0, -0.5f * g * t * t, 0);
    EXPECT_LT(glm::length(at - end), 1e-2f);
}

} // namespace
