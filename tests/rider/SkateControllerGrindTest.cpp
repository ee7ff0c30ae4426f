/*
 * Drives the controller along rails and into skids, mostly through whole frames. MountOnPass does
 * what a rail would do: it waits until the rider reaches the rail, asks AllowGrind and then calls
 * Grind, after which the controller moves the rider by itself. The tests follow the ride through
 * events, velocity, trick requests and the board's counters. The skid tests hold the steering key
 * until the board has turned too far from the section's direction. The crash events are static and
 * hear every rider, so handlers last until RiderFixture::TearDown clears them.
 */
#include "RiderTestSupport.h"

#include "engine/base/Vector.h"

using namespace ridertest;
using korvan::KorvanTrick;
using korvan::SkateController;
using engine::Vector;

namespace {

class SkateControllerGrindTest : public RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        Road(-10.0f, 600.0f);
    }

    // A straight rail 0.5 above the road from z 10 to 30, and a rider that
    // mounts it (as a grind rail would) once past z 10.
    TestRail* MountOnPass(Rider& r, TestRail* rail, int maxFrames = 120)
    {
        // The frame after a successful Grind is still stepped, so the caller gets a rider that has
        // already ridden the rail for one frame. If the rail is never mounted the loop just gives
        // up, which is why callers check isGrinding afterwards.
        for (int f = 0; f < maxFrames && !r.controller->isGrinding(); ++f) {
            if (r.root->transform()->position().z >= 10.0f && r.controller->AllowGrind(rail->spline()))
                r.controller->Grind(*rail, korvan::IGrindRail::ApproachDirection::Left);
            Step();
        }
        return rail;
    }
};

TEST_F(SkateControllerGrindTest, MountRideAndLeaveAtTheEnd)
{
    TestRail* rail = Rail({{0.0f, 0.5f, 10.0f}, {0.0f, 0.5f, 30.0f}});
    Rider r = MakeRider({0, 0, 0});
    // The trick is looked up by approach side; MountOnPass mounts from the left, so this is the
    // entry that must be requested.
    r.controller->grindTricks.railLeft = KorvanTrick::GrindRailLeft;
    std::vector<bool> grinds;
    r.controller->onGrind.Subscribe([&](bool on) { grinds.push_back(on); });
    MountOnPass(r, rail);
    SkateController& c = *r.controller;
    ASSERT_TRUE(c.isGrinding());
    EXPECT_TRUE(c.isGrounded()) << "grinding counts as grounded";
    EXPECT_EQ(r.tricks->requests.back(), KorvanTrick::GrindRailLeft);
    EXPECT_EQ(r.board->sparksStarted, 1);
    EXPECT_EQ(grinds, std::vector<bool>{true});
    // Riding: pulled onto the rail at up to 20 units per second, along it.
    RunSeconds(0.3f);
    EXPECT_TRUE(c.isGrinding());
    EXPECT_NEAR(r.root->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(c.velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(c.velocity.y, 0.0f, 1e-3f);
    EXPECT_EQ(c.groundDistance, 0.0f);
    // The end of the rail: grind mode and the ground are left in the same substep.
    bool sameStep = false;
    // The two handlers together pin the order. Grind mode has to end first, while the rider still
    // counts as grounded, which sets sameStep. The ground is left next, with grinding already off,
    // which keeps it true. In the opposite order isGrounded is already false when onGrind is
    // heard, and sameStep ends up false.
    c.onGrind.Subscribe([&](bool on) { sameStep = !on && c.isGrounded(); });
    c.onGrounded.Subscribe([&](bool g, glm::vec3) {
        if (!g)
            sameStep = sameStep && !c.isGrinding();
    });
    for (int f = 0; f < 120 && c.isGrinding(); ++f)
        Step();
    EXPECT_FALSE(c.isGrinding());
    EXPECT_FALSE(c.isGrounded());
    EXPECT_TRUE(sameStep);
    EXPECT_TRUE(c.grind.hasDismounted());
    EXPECT_EQ(r.board->sparksStopped, 1);
    EXPECT_EQ(r.tricks->input, KorvanTrick::None) << "the grind trick request is cleared";
    // The rail ends at z 30, so the rider must not have been dropped well before the end.
    EXPECT_GT(r.root->transform()->position().z, 29.0f);
}

TEST_F(SkateControllerGrindTest, TheRailJustLeftWaitsASecond)
{
    TestRail* rail = Rail({{0.0f, 0.5f, 10.0f}, {0.0f, 0.5f, 14.0f}});
    TestRail* other = Rail({{0.0f, 0.5f, 20.0f}, {0.0f, 0.5f, 60.0f}}, "Other");
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    MountOnPass(r, rail);
    ASSERT_TRUE(c.isGrinding());
    EXPECT_FALSE(c.AllowGrind(other->spline())) << "not while grinding";
    // Leaving by hand puts the rider in the air and starts the wait for this rail only; the other
    // rail is allowed at once.
    c.DismountGrind();
    EXPECT_FALSE(c.isGrounded());
    EXPECT_FALSE(c.AllowGrind(rail->spline()));
    EXPECT_TRUE(c.AllowGrind(other->spline()));
    RunSeconds(0.9f);
    EXPECT_FALSE(c.AllowGrind(rail->spline()));
    // The path is still kept during the wait, although the rider has left the rail.
    EXPECT_EQ(c.grind.path, rail->spline());
    // This makes 1.1 s in all, just past the one-second wait, where the check after 0.9 s was just
    // short of it.
    RunSeconds(0.2f);
    EXPECT_TRUE(c.AllowGrind(rail->spline()));
    EXPECT_EQ(c.grind.path, nullptr) << "the whole state cleared after the cooldown";
    EXPECT_EQ(c.grind.activeGrind, nullptr);
}

TEST_F(SkateControllerGrindTest, JumpingOffAndCrashingOnARail)
{
    TestRail* rail = Rail({{0.0f, 0.5f, 10.0f}, {0.0f, 0.5f, 60.0f}});
    {
        Rider r = MakeRider({0, 0, 0});
        MountOnPass(r, rail);
        ASSERT_TRUE(r.controller->isGrinding());
        // The key is down for a single frame, enough for one jump.
        HoldJump(true);
        Step();
        HoldJump(false);
        EXPECT_FALSE(r.controller->isGrinding()) << "a jump leaves the rail";
        EXPECT_FALSE(r.controller->isGrounded());
        EXPECT_GT(r.controller->velocity.y, 6.0f);
        // The first rider has to be gone before Second is placed at the same starting point.
        engine::Object::Destroy(r.root);
        Step();
    }
    RunSeconds(1.1f);
    Rider r = MakeRider({0, 0, 0}, true, "Second");
    MountOnPass(r, rail);
    ASSERT_TRUE(r.controller->isGrinding());
    float dismountWhenHeard = 0.0f;
    // The event is announced with either value of the flag, so only the crash itself is recorded.
    // The dismount time is copied inside the handler because reading it after Crash returns would
    // not show which came first.
    SkateController::onCrashSet.Subscribe([&](SkateController& c, bool crashed) {
        if (crashed)
            dismountWhenHeard = c.grind.dismountTime;
    });
    r.controller->Crash(korvan::CrashType::Hazard);
    EXPECT_GT(dismountWhenHeard, 0.0f) << "grind mode ends before the crashed flag is announced";
}

TEST_F(SkateControllerGrindTest, CustomRailSpeed)
{
    TestRail* rail = Rail({{0.0f, 0.5f, 10.0f}, {0.0f, 0.5f, 200.0f}});
    rail->custom = true;
    rail->customValue = 25.0f;
    rail->customSmoothing = 2.0f;
    Rider r = MakeRider({0, 0, 0});
    MountOnPass(r, rail);
    ASSERT_TRUE(r.controller->isGrinding());
    // At 25 units per second the rider covers about 75 units in this time, well within the 190 of
    // the rail, so the speed is measured while still riding.
    RunSeconds(3.0f);
    EXPECT_NEAR(Vector::Magnitude(r.controller->velocity), 25.0f, 0.1f);
}

// Steering hard right until the board is too far off the course direction.
TEST_F(SkateControllerGrindTest, SkidOutEndsInASkidCrash)
{
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    int skidFrame = -1, crashFrame = -1;
    // Frame numbers are stored instead of times, so the length of the skid can be compared as a
    // count of substeps.
    c.onSkidOut.Subscribe([&] { skidFrame = static_cast<int>(engine::Time::FrameCount()); });
    SkateController::onCrash.Subscribe([&](SkateController&, glm::vec3, korvan::CrashType type, engine::GameObject*) {
        EXPECT_EQ(type, korvan::CrashType::Skid);
        crashFrame = static_cast<int>(engine::Time::FrameCount());
    });
    Steer(1.0f);
    float speedAtSkid = 0.0f;
    std::vector<float> speeds, headings;
    for (int f = 0; f < 300 && crashFrame < 0; ++f) {
        Step();
        if (skidFrame > 0 && speedAtSkid == 0.0f)
            speedAtSkid = Vector::Magnitude(c.velocity);
        // Samples are taken only between the start of the skid and the crash, because the crash
        // may change the motion in its own way.
        if (skidFrame > 0 && !c.isCrashed()) {
            speeds.push_back(Vector::Magnitude(c.velocity));
            const glm::vec3 fw = r.root->transform()->forward();
            // Heading in degrees: 0 along +z, growing towards +x. Steering right therefore makes
            // the values rise.
            headings.push_back(std::atan2(fw.x, fw.z) * 57.29578f);
        }
    }
    // The loop below reads up to index 7, so a skid that is too short has to stop the test here.
    ASSERT_GE(speeds.size(), 10u);
    // Each substep of the skid keeps (1 - h / 0.3)² of the speed and spins
    // the board 75° per second, away from the course direction.
    const float h = SkateController::KORVAN_PHYSICS_TIMESTEP;
    // With substeps of 1/60 s each ratio is (1 - 0.0556)², about 0.892, and each turn is 1.25°.
    // The first pair is left out because it includes the frame in which the skid began.
    for (size_t i = 2; i < 8; ++i) {
        EXPECT_NEAR(speeds[i] / speeds[i - 1], (1.0f - h / 0.3f) * (1.0f - h / 0.3f), 1e-3f) << i;
        EXPECT_NEAR(headings[i] - headings[i - 1], 75.0f * h, 1e-2f) << i;
    }
    ASSERT_GT(skidFrame, 0);
    ASSERT_GT(crashFrame, 0);
    // The limit is the turnCrashThreshold of 0.5 set in TestConfig.
    EXPECT_GT(c.sectionForwardOffset, 0.5f);
    // 0.3 s: 18 substeps (19 when the float sum of the frame times falls short).
    EXPECT_GE(crashFrame - skidFrame, 18);
    EXPECT_LE(crashFrame - skidFrame, 19);
    EXPECT_LT(Vector::Magnitude(c.velocity), speedAtSkid * 0.75f * 0.5f) << "the skid bleeds the speed";
}

TEST_F(SkateControllerGrindTest, SkiddingOffTheGroundAndTiltingCrash)
{
    {
        Rider r = MakeRider({0, 0, 0});
        Steer(1.0f);
        for (int f = 0; f < 300 && !r.controller->isSkiddingOut(); ++f)
            Step();
        ASSERT_TRUE(r.controller->isSkiddingOut());
        // Lifting the rider 2 units takes the ground away in the middle of the skid. The crash
        // must come in the very next frame, without waiting for the skid's 0.3 s to run out.
        r.root->transform()->SetPosition(r.root->transform()->position() + glm::vec3(0, 2, 0));
        Step();
        ASSERT_TRUE(r.controller->isCrashed());
        EXPECT_EQ(korvan::GameData::crashTypes.back(), korvan::CrashType::Skid);
        engine::Object::Destroy(r.root);
        // The input manager outlives the rider, so a key left down would also steer the next one.
        Steer(0.0f);
        Step();
    }
    Rider r = MakeRider({0, 0, 0}, true, "Tilted");
    r.root->transform()->SetRotation(glm::angleAxis(glm::radians(70.0f), glm::vec3(0, 0, 1)));
    // The limit check is called directly, because a whole frame could first turn the board back
    // towards the road.
    r.controller->CheckKorvanLimits();
    EXPECT_TRUE(r.controller->isCrashed());
    EXPECT_EQ(korvan::GameData::crashTypes.back(), korvan::CrashType::Environment);
}

} // namespace
