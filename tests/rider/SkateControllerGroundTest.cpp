/*
 * Checks how the controller decides that it stands on something, and what landing does to its
 * motion and pose. Most tests place the rider by hand and call CheckGround, SnapToGround or Ground
 * themselves, so one decision is seen without a frame of movement mixed in. CheckGround settles
 * the grounded state, the distance and the normal, while SnapToGround moves and turns the rider
 * onto the surface. Events, hooks and the list of crash types show what was announced. Tests that
 * build several riders remove each before making the next.
 */
#include "RiderTestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/io/Resources.h"

using namespace ridertest;
using korvan::SkateController;
using engine::Vector;

namespace {

constexpr float H = SkateController::KORVAN_PHYSICS_TIMESTEP;

class SkateControllerGroundTest : public RiderFixture {
protected:
    // The rider object at `height` above its snapped height on a flat road.
    Rider At(float height)
    {
        Road(-10.0f, 100.0f);
        Rider r = MakeRider({0, 0, 0});
        // MakeRider has already snapped the rider down, so the wanted height is set afterwards.
        // The controller still counts itself as grounded, and a following CheckGround therefore
        // decides between staying down and leaving.
        r.root->transform()->SetPositionAndRotation({0.0f, TRUCK_HEIGHT + height, 0.0f}, glm::quat(1, 0, 0, 0));
        r.controller->UpdateSectionSpeeds(H);
        return r;
    }
};

TEST_F(SkateControllerGroundTest, ABoardWithoutAWheelbaseStillFindsTheSurfaceAndJumpsForward)
{
    // Both trucks probe one point: the surface normal must still come out
    // upright, or a jump from it loses all forward speed.
    Rider r = At(0.05f);
    // Normally the two hits lie 0.8 apart and give a line along the board. With both offsets at 0
    // they coincide, and their difference is a zero vector with no direction to build a normal
    // from.
    r.board->frontTruck = 0.0f;
    r.board->rearTruck = 0.0f;
    SkateController& c = *r.controller;
    c.CheckGround(H);
    c.SnapToGround(H);
    EXPECT_NEAR(Vector::Dot(c.groundNormal, Vector::up), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector::Dot(r.root->transform()->forward(), Vector::forward), 1.0f, 1e-3f) << "heading kept";
    c.velocity = {0.0f, 0.0f, 15.0f};
    c.Jump();
    EXPECT_NEAR(c.velocity.z, 15.0f, 1e-3f);
    EXPECT_GT(c.velocity.y, 0.0f);
}

TEST_F(SkateControllerGroundTest, NearTrucksStayDownFarTrucksLeave)
{
    {
        Rider r = At(0.05f);
        r.controller->CheckGround(H);
        EXPECT_TRUE(r.controller->isGrounded());
        // The gap of 0.05 is still there at this point, but a grounded rider reports a distance of
        // 0. Closing the gap is left to SnapToGround.
        EXPECT_EQ(r.controller->groundDistance, 0.0f);
        r.controller->SnapToGround(H);
        EXPECT_NEAR(r.root->transform()->position().y, TRUCK_HEIGHT, 1e-3f) << "pulled onto the surface";
        engine::Object::Destroy(r.root);
    }
    Step();
    Rider r = At(0.2f);
    // Tilted slightly on purpose: the road's own normal is straight up, so the check below can
    // tell the stored normal from a freshly probed one.
    const glm::vec3 previous = Vector::Normalize({0.0f, 1.0f, 0.1f});
    r.controller->groundNormal = previous;
    bool heard = false;
    r.controller->onGrounded.Subscribe([&](bool grounded, glm::vec3 force) {
        heard = !grounded && force == glm::vec3(0.0f);
    });
    r.controller->CheckGround(H);
    EXPECT_FALSE(r.controller->isGrounded());
    EXPECT_TRUE(heard);
    EXPECT_EQ(r.controller->ungroundSurfaceNormal, previous) << "the normal of the substep before";
    // In the air the real gap is reported, measured from the snapped height and not from the rider
    // object's origin 0.1 higher.
    EXPECT_NEAR(r.controller->groundDistance, 0.2f, 1e-3f);
}

TEST_F(SkateControllerGroundTest, AMissingRayIsAlwaysFar)
{
    Road(-10.0f, 0.2f); // ends under the rider: the front truck hangs over nothing
    Rider r = MakeRider({0, 0, 0});
    // Making the rider has already snapped it with one truck over nothing, which may have pitched
    // it, so it is levelled to bring the trucks back to z 0.4 and -0.4.
    r.root->transform()->SetRotation(glm::quat(1, 0, 0, 0));
    r.controller->CheckGround(H);
    EXPECT_TRUE(r.controller->isGrounded()) << "the rear truck is still near";
    // Here both rays miss. The distance and the normal must then take their fixed fallback values
    // and not keep those of the last surface.
    r.root->transform()->SetPosition({0.0f, TRUCK_HEIGHT, 50.0f});
    r.controller->CheckGround(H);
    EXPECT_FALSE(r.controller->isGrounded());
    EXPECT_EQ(r.controller->groundDistance, SkateController::NO_GROUND_DISTANCE);
    EXPECT_EQ(r.controller->groundNormal, glm::vec3(0, 1, 0));
}

TEST_F(SkateControllerGroundTest, LandsOnlyOnSkatableFacesWhileNotRising)
{
    // One attempt at landing: the face's angle in degrees, the vertical speed, whether the air
    // trick is held, and whether the rider should end up grounded.
    struct Case {
        float slope;
        float verticalVelocity;
        bool holdTrick;
        bool lands;
    };
    const Case cases[] = {
        {0.0f, -3.0f, false, true},
        {30.0f, -3.0f, false, true},
        {70.0f, -3.0f, false, false}, // beyond the 60° wall slope
        {0.0f, 2.0f, false, false},   // rising through a ledge
        {0.0f, -3.0f, true, false},   // the held air trick keeps it up (the collider contact crashes it)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "slope " << k.slope << " vy " << k.verticalVelocity);
        engine::GameObject* face = Ramp(-20.0f, k.slope, 40.0f);
        const float a = glm::radians(k.slope);
        // The rider object right on the face (trucks just below it).
        const float y = std::tan(a) * 20.0f + TRUCK_HEIGHT - 0.01f;
        Rider r = MakeRider({0, 0, 0});
        // For the 30° face the height is 20 * tan 30° + 0.1 - 0.01, about 11.64.
        r.root->transform()->SetPositionAndRotation({0.0f, y, 0.0f}, glm::quat(1, 0, 0, 0));
        // A new rider is grounded, so it has to be put in the air first; otherwise there would be
        // no landing to decide.
        r.controller->Unground();
        r.controller->velocity = {0.0f, k.verticalVelocity, 10.0f};
        if (k.holdTrick)
            r.tricks->input = r.controller->airTrick();
        r.controller->CheckGround(H);
        EXPECT_EQ(r.controller->isGrounded(), k.lands);
        // With the trick held, CheckGround merely declines to land. The crash for landing on a
        // trick belongs to Ground, which is tested separately below.
        EXPECT_FALSE(r.controller->isCrashed());
        if (k.slope > 60.0f) {
            EXPECT_EQ(r.controller->groundNormal, glm::vec3(0, 1, 0)) << "a wall is no ground";
        }
        // The next face is built in the same place, so this one must not remain under it.
        engine::Object::Destroy(face);
        engine::Object::Destroy(r.root);
        Step();
    }
}

TEST_F(SkateControllerGroundTest, SoftAndHardLandings)
{
    // The landing flags are parameters of a real animator controller, which has to be loaded from
    // the test content.
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    auto riderAnimation = engine::AnimatorController::Load("Korvan/Animation/Controllers/Rider");
    ASSERT_TRUE(riderAnimation);
    struct Case {
        float impact;
        bool soft;
    };
    // The two impact speeds lie on either side of the limit between a soft and a hard landing.
    for (const Case& k : {Case{4.0f, true}, Case{6.0f, false}}) {
        SCOPED_TRACE(k.impact);
        Rider r = At(0.0f);
        auto* animator = r.root->transform()->Find("Character")->gameObject()->AddComponent<engine::Animator>();
        animator->SetController(riderAnimation);
        r.controller->animator = animator;
        std::vector<bool> notices;
        SkateController::notifyGrounded.Set([&](SkateController& c, bool g) {
            EXPECT_EQ(&c, r.controller);
            notices.push_back(g);
        });
        glm::vec3 force(0.0f);
        r.controller->onGrounded.Subscribe([&](bool, glm::vec3 f) { force = f; });
        // The hook and the handler are already installed, so this change gives the first notice,
        // false, and the landing in CheckGround gives the second, true.
        r.controller->Unground();
        // Both lean values start away from zero so that the outcome shows: a soft landing keeps
        // 0.7 and 0.3, a hard one resets both to 0.
        r.controller->SetLeanFactor(0.7f);
        r.controller->leanInput = 0.3f;
        r.controller->velocity = {0.0f, -k.impact, 17.5f};
        r.controller->CheckGround(H);
        ASSERT_TRUE(r.controller->isGrounded());
        EXPECT_EQ(notices, (std::vector<bool>{false, true})) << "the replay hears both changes";
        EXPECT_NEAR(force.y, -k.impact, 1e-4f) << "the motion into the surface";
        EXPECT_NEAR(r.controller->velocity.y, 0.0f, 1e-4f) << "is removed";
        EXPECT_NEAR(r.controller->velocity.z, 17.5f, 1e-3f) << "the speed along the surface stays";
        EXPECT_GT(r.controller->crouchVel, 0.0f) << "a downward impact pushes into a crouch";
        // Exactly one of the two flags may be set, since each selects a different landing.
        EXPECT_EQ(animator->GetBool(SkateController::LANDSOFT), k.soft);
        EXPECT_EQ(animator->GetBool(SkateController::LAND), !k.soft);
        EXPECT_EQ(r.controller->leanFactor(), k.soft ? 0.7f : 0.0f);
        EXPECT_EQ(r.controller->leanInput, k.soft ? 0.3f : 0.0f);
        // The hook refers to the rider and the list of this pass of the loop, so it must be
        // cleared before they go out of scope.
        SkateController::notifyGrounded.Clear();
        engine::Object::Destroy(r.root);
        Step();
    }
}

TEST_F(SkateControllerGroundTest, LandingWithTheAirTrickHeldCrashes)
{
    Rider r = At(0.0f);
    r.controller->Unground();
    r.tricks->input = r.controller->airTrick();
    r.controller->velocity = {0.0f, -1.0f, 17.5f};
    // Ground is called directly because CheckGround would refuse to land while the trick is held,
    // and this crash would never be reached.
    r.controller->Ground(glm::vec3(0, 1, 0), H);
    EXPECT_TRUE(r.controller->isCrashed());
    ASSERT_EQ(korvan::GameData::crashTypes.size(), 1u);
    EXPECT_EQ(korvan::GameData::crashTypes[0], korvan::CrashType::LandOnTrick);
    EXPECT_EQ(r.tricks->input, korvan::KorvanTrick::None) << "the trick input is cleared";
}

TEST_F(SkateControllerGroundTest, GroundSetsTheRotationAtOnceAndKeepsTheRoll)
{
    Rider r = At(0.0f);
    r.controller->boardRoll = 0.2f;
    r.root->transform()->SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0)));
    r.controller->Ground();
    // Pitched by 25° the forward vector has a y of about 0.42 in size, so a value near 0 shows
    // that the whole turn was made in one call.
    EXPECT_NEAR(r.root->transform()->forward().y, 0.0f, 2e-3f);
    EXPECT_EQ(r.controller->boardRoll, 0.2f);
    // The smoothed snap turns a quarter of the way per substep.
    r.root->transform()->SetRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 0, 1)));
    r.controller->SnapToGround(H);
    // A quarter of 20° is 5°, which leaves 15° after one substep.
    EXPECT_NEAR(engine::Quaternion::Angle(r.root->transform()->rotation(), glm::quat(1, 0, 0, 0)), 15.0f, 0.1f);
}

TEST_F(SkateControllerGroundTest, OnALedgeTheRearContactDecides)
{
    // A 20° slope under the rear truck only; the front hangs over a drop.
    const float a = glm::radians(20.0f);
    engine::GameObject* slope = Ramp(-20.0f, 20.0f, 20.0f / std::cos(a)); // ends at z = 0
    Rider r = MakeRider({0, 0, 0});
    const float rearZ = -0.4f;
    // The height of the slope below the rear truck: tan 20° * 19.6, about 7.13.
    const float surface = std::tan(a) * (rearZ + 20.0f);
    r.root->transform()->SetPositionAndRotation({0.0f, surface + TRUCK_HEIGHT + 0.05f, 0.0f}, glm::quat(1, 0, 0, 0));
    (void)slope;
    // A negative step turns the board the whole way at once. Level, its forward vector has a dot
    // product of about -0.34 with the slope's normal, and a smoothed quarter turn would not bring
    // that within the tolerance below.
    r.controller->SnapToGround(-1.0f);
    const glm::vec3 n(0.0f, std::cos(a), -std::sin(a));
    EXPECT_NEAR(Vector::Dot(r.root->transform()->forward(), n), 0.0f, 1e-2f) << "pitched into the rear contact's plane";
    const glm::vec3 moved = r.root->transform()->position() - glm::vec3(0.0f, surface + TRUCK_HEIGHT + 0.05f, 0.0f);
    EXPECT_NEAR(Vector::Magnitude(Vector::Cross(moved, n)), 0.0f, 2e-3f) << "pulled along the contact's normal";
    // The cross product is zero for movement either way along the normal, so the direction towards
    // the slope needs its own check.
    EXPECT_LT(moved.y, 0.0f);
}

TEST_F(SkateControllerGroundTest, SkatableSlopes)
{
    Rider r = At(0.0f);
    // Each angle tilts the normal away from straight up; 59.9° here and 61° below close in on the
    // 60° limit from both sides.
    for (float degrees : {0.0f, 45.0f, 59.9f}) {
        const float a = glm::radians(degrees);
        EXPECT_TRUE(r.controller->isSkatableSlope({0.0f, std::cos(a), std::sin(a)})) << degrees;
    }
    // At 180° the normal points straight down, as on a ceiling, so the sign of its upward part has
    // to count and not just its size.
    for (float degrees : {61.0f, 90.0f, 180.0f}) {
        const float a = glm::radians(degrees);
        EXPECT_FALSE(r.controller->isSkatableSlope({0.0f, std::cos(a), std::sin(a)})) << degrees;
    }
}

} // namespace
