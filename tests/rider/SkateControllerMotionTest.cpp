/*
 * Tests the rider's motion rules one at a time by calling the controller's update methods directly
 * with a fixed step, mostly without running the frame loop. Still() supplies a grounded rider with
 * seeded section speeds; a test then sets velocity, rotation or input and repeats one method. As
 * nothing else runs in between, results can be compared with closed formulas. The rules build on
 * each other: section speeds feed the velocity law, input feeds the lean, and lean turns both the
 * board and the flight path.
 */
#include "RiderTestSupport.h"

#include "course/KorvanWorldSection.h"

#include "engine/base/Mathf.h"
#include "engine/base/Vector.h"

using namespace ridertest;
using korvan::SkateController;
using engine::Vector;

namespace {

constexpr float H = SkateController::KORVAN_PHYSICS_TIMESTEP;

class SkateControllerMotionTest : public RiderFixture {
protected:
    // A grounded rider with its section speeds seeded, nothing stepped.
    Rider Still()
    {
        Road(-10.0f, 400.0f);
        Rider r = MakeRider({0, 0, 0});
        // The first update takes the section's speeds over at once. Without it the ground speed
        // would still be its negative start value, and the speed law would have nothing valid to
        // work with.
        r.controller->UpdateSectionSpeeds(H);
        return r;
    }
};

TEST_F(SkateControllerMotionTest, GroundedSpeedLawAtTheWorkedValues)
{
    Rider r = Still();
    SkateController& c = *r.controller;
    // Flat at the ground speed: the drag (9.8 × sin 5° × o with o = 1) is
    // clamped away, so the speed stays exactly 17.5.
    r.root->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    c.velocity = {0.0f, 0.0f, 17.5f};
    for (int i = 0; i < 60; ++i)
        c.UpdateVelocity(H);
    EXPECT_EQ(c.velocity, glm::vec3(0.0f, 0.0f, 17.5f));

    // 10° downhill at the ground speed: +9.8 × (sin 10° − sin 5°) per second.
    const float pitch = 10.0f * engine::Mathf::Deg2Rad;
    r.root->transform()->SetRotation(glm::angleAxis(pitch, glm::vec3(1, 0, 0)));
    // Guards the sign convention: a positive turn about x points the nose down. With the opposite
    // sign the downhill checks would be testing a climb.
    ASSERT_NEAR(r.root->transform()->forward().y, -std::sin(pitch), 1e-6f);
    c.velocity = r.root->transform()->forward() * 17.5f;
    c.UpdateVelocity(H);
    // With sin 10° = 0.1736 and sin 5° = 0.0872 the gain is about 0.85 per second, or 0.014 in
    // this one step. The weight o is still 1, because the step starts exactly at the ground speed.
    const float expected = 17.5f + 9.8f * (std::sin(pitch) - std::sin(5.0f * engine::Mathf::Deg2Rad)) * H;
    EXPECT_NEAR(Vector::Magnitude(c.velocity), expected, 1e-5f);

    // Held downhill, the overspeed weight grows until the drag balances the
    // slope: o × sin 5° = sin 10°, that is s = 17.5 × (4 + sin10/sin5) / 5.
    for (int i = 0; i < 60 * 60; ++i)
        c.UpdateVelocity(H);
    // The weight is o = 5 × s / 17.5 − 4, which is 1 at the ground speed. Here o must reach 1.99,
    // so the speed settles near 20.97.
    const float balance = 17.5f * (4.0f + std::sin(pitch) / std::sin(5.0f * engine::Mathf::Deg2Rad)) / 5.0f;
    EXPECT_NEAR(Vector::Magnitude(c.velocity), balance, 0.01f);

    // Steep enough to pass the maximum: clamped at 35.
    r.root->transform()->SetRotation(glm::angleAxis(40.0f * engine::Mathf::Deg2Rad, glm::vec3(1, 0, 0)));
    for (int i = 0; i < 60 * 20; ++i)
        c.UpdateVelocity(H);
    // By the same formula a 40° slope would balance only at about 39.8, so it is the clamp that
    // holds the speed at 35.
    EXPECT_FLOAT_EQ(Vector::Magnitude(c.velocity), 35.0f);

    // Uphill never below the ground speed.
    r.root->transform()->SetRotation(glm::angleAxis(-20.0f * engine::Mathf::Deg2Rad, glm::vec3(1, 0, 0)));
    // Slope and drag together take at least 4.2 per second, so five seconds are more than enough
    // to lose the 17.5 between the maximum and the ground speed.
    for (int i = 0; i < 60 * 5; ++i)
        c.UpdateVelocity(H);
    EXPECT_FLOAT_EQ(Vector::Magnitude(c.velocity), 17.5f);
}

TEST_F(SkateControllerMotionTest, SectionSpeedsEaseTowardsTheOverride)
{
    Rider r = Still();
    SkateController& c = *r.controller;
    EXPECT_FLOAT_EQ(c.groundSpeed(), 17.5f);
    EXPECT_FLOAT_EQ(c.maxOverspeed(), 35.0f);
    EXPECT_FLOAT_EQ(c.overspeedSlope(), 5.0f);
    auto o = std::make_shared<korvan::MovementOverrideConfigData>();
    o->groundSpeed = 12.0f;
    o->maxOverSpeed = 10.0f;
    o->overspeedSlope = 2.0f;
    // Replaced while riding, after the speeds were seeded, so the controller has to ease to the
    // new values rather than adopt them.
    section.override_ = o;
    float previous = c.groundSpeed();
    for (int i = 0; i < 60; ++i) {
        c.UpdateSectionSpeeds(H);
        // The step is proportional to the remaining gap, so the first one is the largest: 5.5 × H,
        // about 0.09.
        EXPECT_LE(previous - c.groundSpeed(), 5.5f * H + 1e-5f) << "never abrupt";
        previous = c.groundSpeed();
    }
    // A step removes the fraction H of the gap. After 60 steps about 36% of 5.5 is left, which
    // gives roughly 14.0. The slope closes three times as fast and is already near 2.14.
    EXPECT_NEAR(c.groundSpeed(), 12.0f + 5.5f * std::pow(1.0f - H, 60.0f), 1e-3f) << "rate 1 per second";
    EXPECT_NEAR(c.overspeedSlope(), 2.0f + 3.0f * std::pow(1.0f - 3.0f * H, 60.0f), 1e-3f) << "rate 3 per second";
    for (int i = 0; i < 60 * 20; ++i)
        c.UpdateSectionSpeeds(H);
    // By now the ground speed has settled near 12 and the maximum near 10. The velocity of 11 lies
    // between them, the case where the usual order of the two limits is reversed.
    c.velocity = {0, 0, 11.0f};
    EXPECT_EQ(c.GetOverspeedFactor(), 0.0f) << "a maximum at or below the ground speed gives no overspeed";
}

TEST_F(SkateControllerMotionTest, ACourseSectionsOverrideIsTheOneTheControllerReads)
{
    // The course section's speeds are handed to the controller as they are:
    // one type on both sides, no copy through a look-alike.
    Rider r = Still();
    SkateController& c = *r.controller;
    korvan::KorvanWorldSection course;
    course.hasSpeedOverride = true;
    course.groundSpeed = 9.0f;
    course.maxOverSpeed = 14.0f;
    course.overspeedSlope = 3.0f;
    std::optional<korvan::MovementOverrideConfigData> o = course.configOverride();
    ASSERT_TRUE(o.has_value());
    section.override_ = std::make_shared<korvan::MovementOverrideConfigData>(*o);
    // Easing only approaches its target, so the test runs 30 seconds to bring what remains of the
    // gaps well below the tolerance.
    for (int i = 0; i < 60 * 30; ++i)
        c.UpdateSectionSpeeds(H);
    EXPECT_NEAR(c.groundSpeed(), 9.0f, 1e-2f);
    EXPECT_NEAR(c.maxOverspeed(), 14.0f, 1e-2f);
    EXPECT_NEAR(c.overspeedSlope(), 3.0f, 1e-2f);
    course.hasSpeedOverride = false;
    EXPECT_FALSE(course.configOverride().has_value()) << "no override unless the section sets one";
}

TEST_F(SkateControllerMotionTest, LeanBuildsSlowlyAndCounterSteersFast)
{
    Rider r = Still();
    SkateController& c = *r.controller;
    c.velocity = {0, 0, 17.5f};
    c.rawTurnInput = 1.0f;
    float previous = 0.0f;
    for (int i = 0; i < 20; ++i) {
        c.ProcessInput(H);
        EXPECT_LE(c.leanFactor() - previous, 2.5f * 0.25f * 1.0001f) << "at most 2.5/s × smoothing time per step";
        previous = c.leanFactor();
    }
    for (int i = 0; i < 120; ++i)
        c.ProcessInput(H);
    ASSERT_NEAR(c.leanFactor(), 1.0f, 1e-3f);
    // Thrown over to the other side within a fraction of a second.
    c.rawTurnInput = -1.0f;
    int steps = 0;
    // The step limit ends the loop if the lean never gets across. The check below then fails
    // instead of the test hanging.
    while (c.leanFactor() > -0.9f && steps < 600) {
        c.ProcessInput(H);
        ++steps;
    }
    // Sixty steps are one second, for a swing from full lean on one side to 0.9 on the other.
    EXPECT_LT(steps, 60);
    // Released: decays at no more than 2.5 per second.
    c.rawTurnInput = 0.0f;
    for (int i = 0; i < 60; ++i)
        c.ProcessInput(H);
    c.rawTurnInput = 0.0f;
    const float before = c.leanFactor();
    c.ProcessInput(H);
    EXPECT_LE(std::fabs(c.leanFactor() - before), 2.5f * 0.25f * 1.0001f);
}

TEST_F(SkateControllerMotionTest, SteeringTurnsAndBanksTheRider)
{
    Road(-10.0f, 400.0f);
    Rider r = MakeRider({0, 0, 0});
    Steer(1.0f);
    RunSeconds(0.3f);
    SkateController& c = *r.controller;
    EXPECT_GT(c.leanFactor(), 0.5f);
    EXPECT_GT(c.rotVel, 0.0f);
    EXPECT_GT(r.root->transform()->forward().x, 0.05f) << "a right lean turns right";
    EXPECT_GT(c.currentLeanAngle, 0.0f);
    // The lean is that of a balanced turn: its tangent is speed × turn rate in radians / gravity.
    // At 17.5 and 90° per second that is 2.8, a lean of about 1.23 radians or 70°.
    EXPECT_NEAR(c.currentLeanAngle, std::atan(17.5f * c.rotVel * engine::Mathf::Deg2Rad / 9.8f), 1e-3f);
    EXPECT_LE(c.boardLeanRoll, 5.0f * engine::Mathf::Deg2Rad + 1e-6f);
    EXPECT_GT(c.sectionForwardOffset, 0.0f);
}

TEST_F(SkateControllerMotionTest, AirborneRotationAndTurn)
{
    Rider r = Still();
    SkateController& c = *r.controller;
    // Rotate and UpdateVelocity follow different rules in the air, so the rider has to leave the
    // ground before either is called.
    c.Unground();
    c.boardRoll = 0.3f;
    const glm::quat before = r.root->transform()->rotation();
    c.velocity = glm::vec3(0.0f);
    c.Rotate(H);
    EXPECT_EQ(r.root->transform()->rotation(), before) << "a zero velocity leaves the rotation alone";
    // One step takes a quarter off the roll, from 0.3 to 0.225.
    EXPECT_NEAR(c.boardRoll, 0.3f * (1.0f - 15.0f * H), 1e-6f) << "but the board root un-rolls";
    // Full lean turns the flight 30° per second.
    c.velocity = {0.0f, 0.0f, 10.0f};
    c.SetLeanFactor(1.0f);
    for (int i = 0; i < 60; ++i) {
        // Gravity would pull the velocity down a little more each step. Clearing y keeps the
        // flight level, so that only the turn is measured: 60 steps of 0.5°.
        c.velocity.y = 0.0f;
        c.UpdateVelocity(H);
    }
    const float heading = std::atan2(c.velocity.x, c.velocity.z) * engine::Mathf::Rad2Deg;
    EXPECT_NEAR(heading, 30.0f, 0.01f);
    // Gravity, stronger with the fall modifier while falling.
    config->fallGravityModifier = 2.0f;
    c.SetLeanFactor(0.0f);
    c.velocity = {0.0f, 0.1f, 0.0f};
    c.UpdateVelocity(H);
    EXPECT_NEAR(c.velocity.y, 0.1f - 9.8f * H, 1e-6f);
    // The modifier depends on the velocity before the step. The first step started at +0.1, still
    // rising, and used plain gravity to reach about −0.063. This one starts falling, so it loses
    // twice as much and ends near −0.39.
    c.UpdateVelocity(H);
    EXPECT_NEAR(c.velocity.y, 0.1f - 9.8f * H - 2.0f * 9.8f * H, 1e-6f);
}

TEST_F(SkateControllerMotionTest, DirectionAssistBelongsToItsContext)
{
    Rider r = Still();
    SkateController& c = *r.controller;
    int first = 0, second = 0;
    // The context is just an address used as an identity, so two local variables serve as two
    // owners.
    c.SetDirectionAssist({1, 0, 0}, &first, 0.5f);
    EXPECT_TRUE(c.isDirectionAssistContext(&first));
    c.SetDirectionAssist({-1, 0, 0}, &second);
    EXPECT_EQ(*c.directionAssist, glm::vec3(1, 0, 0)) << "a second context cannot take over";
    EXPECT_FALSE(c.canSetDirectionAssist(&second));
    c.ClearDirectionAssist(&second);
    EXPECT_TRUE(c.directionAssist.has_value()) << "nor clear another's";
    // Grounded: turns the board at most 180 × strength degrees per second.
    c.UpdateDirectionAssist(H);
    // That is 1.5° for this step. It also shows that the refused call left the first owner's
    // strength of 0.5 in place.
    EXPECT_NEAR(Vector::Angle(r.root->transform()->forward(), Vector::forward), 180.0f * 0.5f * H, 1e-3f);
    // Airborne: bends the velocity.
    c.Unground();
    c.velocity = {0.0f, 0.0f, 10.0f};
    c.UpdateDirectionAssist(H);
    EXPECT_GT(c.velocity.x, 0.0f);
    // The assist turns the velocity without changing its length, so it steers a flight but gives
    // no speed.
    EXPECT_NEAR(Vector::Magnitude(c.velocity), 10.0f, 1e-4f);
    c.ClearDirectionAssist(&first);
    EXPECT_FALSE(c.directionAssist.has_value());
    EXPECT_EQ(c.directionAssistStrength, 0.5f) << "the strength stays";
    EXPECT_TRUE(c.canSetDirectionAssist(&second));
}

} // namespace
