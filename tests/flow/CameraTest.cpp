// The game camera built from its packaged rig, following a rider, and the
// action camera that borrows its camera node, over a small physics world.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "core/Global.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "rider/ActionCamera.h"
#include "rider/GameCamera.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "rider/SkateMovementData.h"

namespace korvan {
namespace {

// Checks the game camera through its whole life: creation from the template, the two-shot opening,
// the follow view with its landing dip, lean and override, and the hand-over of its camera node to
// the action camera. The fixture puts a rider with a camera target in the world and calls Init;
// tests then call Activate and run frames, or call UpdateCamera for one isolated step. The opening
// goes from shot A through shot B's blend to the follow view, and the follow behaviour is tested
// after that blend has completed. Time scale, the shot B event and the replay check are global
// state, so TearDown restores them.
constexpr int SOLID = 8;
// One physics step, handed to UpdateCamera when a test wants a single camera update without
// running the world.
constexpr float FRAME = physicstest::STEP;

// Rotations equal up to float rounding through the node's parents.
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b)
{
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    const float d = std::fabs(glm::dot(a, b));
    // The dot product is the cosine of half the angle between the two, so this limit lets through
    // a difference of about 0.16 degrees.
    if (d > 1.0f - 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ (|dot| " << d << ")";
}

// A rider (its object, board controller and camera target) and the game
// camera from its template, set up on it.
class CameraTest : public physicstest::PhysicsFixture {
protected:
    // Builds the rider before the camera, because Init needs the rider's camera target to be in
    // place. The rig is left hidden, and each test chooses how to activate it.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Global::ResetCachesForTesting();
        engine::GameObject* root = engine::GameObject::Create("Korvan");
        root->transform()->SetPosition({0.0f, 0.1f, 2.0f});
        movement = root->AddComponent<SkateController>();
        movement->config = SkateMovementData::Default();
        korvan = root->AddComponent<Korvan>();
        target = engine::GameObject::Create("CameraTarget")->transform();
        // Parented without keeping its world position, so the target starts at the rider's own
        // origin and moves with it.
        target->SetParent(root->transform(), false);
        korvan->cameraTarget = target;
        camera = GameCamera::Create();
        ASSERT_TRUE(camera);
        // A template that failed to load would leave a bare rig standing in, and later failures
        // would be misleading; the reported error is shown here instead.
        ASSERT_TRUE(errors.empty()) << errors.front();
        camera->Init();
        shotBs = 0;
        // The event is static and the handler captures this fixture, so the token is kept for
        // TearDown. Left subscribed, the handler would run on a destroyed fixture in a later test.
        shotBToken = GameCamera::onShotBStart.Subscribe([this] { ++shotBs; });
    }

    void TearDown() override
    {
        GameCamera::onShotBStart.Unsubscribe(shotBToken);
        Korvan::playingReplay.Clear();
        // A test that returns early from a failed assertion may leave game time stopped, which
        // would freeze the tests after it.
        engine::Time::SetTimeScale(1.0f);
        PhysicsFixture::TearDown();
    }

    // Plays the opening through to the follow view.
    void CompleteIntro()
    {
        // Passing true skips shot A, so the blend's duration plus a small margin is enough.
        camera->Activate(true);
        RunSeconds(camera->introShotB_BlendDuration + 0.1f);
        // A fatal assertion in a helper returns from the helper alone; the calling test carries
        // on, already marked as failed.
        ASSERT_TRUE(camera->introBlendComplete);
    }

    engine::Transform* cameraNode() const { return camera->gameCameraXform; }

    SkateController* movement = nullptr;
    Korvan* korvan = nullptr;
    engine::Transform* target = nullptr;
    GameCamera* camera = nullptr;
    int shotBs = 0;
    engine::EventToken shotBToken = 0;
};

// Follows the rig from creation to destruction. It is created hidden, and Init alone places the
// target and the rig, before a frame has run.
TEST_F(CameraTest, ThePackagedRigIsCreatedHiddenAndSetUpOnTheRider)
{
    EXPECT_EQ(GameCamera::Instance, camera);
    EXPECT_FALSE(camera->gameObject()->activeSelf());
    ASSERT_TRUE(camera->offsetXForm && cameraNode() && camera->streakPivot && camera->gameCamera);
    EXPECT_EQ(cameraNode()->parent(), camera->offsetXForm);
    EXPECT_TRUE(cameraNode()->gameObject()->CompareTag("MainCamera"));
    EXPECT_TRUE(camera->introShotAXForm && camera->introShotBXForm);
    // The packaged tuning turns the landing dip on.
    EXPECT_GT(camera->groundImpactDuration, 0.0f);
    EXPECT_GT(camera->maxGroundImpactDistance, 0.0f);
    EXPECT_LT(camera->minGroundImpactForce, camera->maxGroundImpactForce);

    // Init: the target takes its place on the rider and the rig stands on it.
    EXPECT_EQ(camera->cameraTarget.Get(), target);
    // A rider at rest gets the lowest target height; the speed blend raises it from there toward
    // the maximum.
    EXPECT_EQ(target->localPosition(), glm::vec3(camera->targetXOffset, camera->minTargetYOffset, 0.0f));
    EXPECT_EQ(camera->xForm->position(), target->position());

    // Shown: the streak motion starts from where the rig stands; hidden: the
    // target offset is dropped.
    camera->xForm->SetPosition({3.0f, 1.0f, 9.0f});
    camera->SetCameraTargetOffset({0.0f, 2.0f, 0.0f});
    camera->Activate(true);
    // Without this the first streak update would take the jump from the rider to this place as
    // motion and lean the streaks toward it.
    EXPECT_EQ(camera->lastPosition, glm::vec3(3.0f, 1.0f, 9.0f));
    camera->Deactivate();
    EXPECT_EQ(camera->cameraTargetOffset, glm::vec3(0.0f));

    engine::Object::Destroy(camera->gameObject());
    // Destruction is deferred, so a frame has to pass before the instance pointer is cleared.
    Run(1);
    EXPECT_EQ(GameCamera::Instance, nullptr);
}

// Both cases must leave UpdateCamera without any effect: the lens, the rig, the smoothing
// velocities and the target itself keep their values.
TEST_F(CameraTest, NoTargetOrAPlayedReplayChangesNothing)
{
    camera->Activate(true);
    Run(10);
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay playing" : "no target");
        if (replay)
            Korvan::playingReplay.Set([] { return true; });
        else
            camera->cameraTarget.Reset();
        // The target is put far from the rig and the lens at an odd 11 degrees, so even one step
        // of following would show in the comparisons.
        target->SetLocalPosition({4.0f, 3.0f, 20.0f});
        camera->gameCamera->fieldOfView = 11.0f;
        const glm::vec3 rig = camera->xForm->position();
        // The velocities are the smoothing's memory. A change here would make the rig lurch once
        // following resumed, even if its position had held still.
        const float vx = camera->panVelocityX, vz = camera->distanceVelocity;
        camera->UpdateCamera(FRAME);
        EXPECT_EQ(camera->gameCamera->fieldOfView, 11.0f);
        EXPECT_EQ(camera->xForm->position(), rig);
        EXPECT_EQ(camera->panVelocityX, vx);
        EXPECT_EQ(camera->distanceVelocity, vz);
        EXPECT_EQ(target->localPosition(), glm::vec3(4.0f, 3.0f, 20.0f)) << "the target is not placed";
        // Gives the target back after the first round, so that the replay is the sole reason for
        // the second round's standstill.
        camera->cameraTarget = target;
    }
}

TEST_F(CameraTest, ASkippedIntroRaisesShotBInsideActivateAndStillBlendsForTheFullDuration)
{
    camera->Activate(true);
    // The event is raised before Activate returns, with no frame in between, so listeners have to
    // be subscribed beforehand.
    EXPECT_EQ(shotBs, 1);
    EXPECT_TRUE(camera->shotAComplete);
    EXPECT_EQ(camera->gameCamera->fieldOfView, camera->shotBFOV);
    EXPECT_LT(glm::distance(cameraNode()->position(), camera->introShotBXForm->position()), 1e-4f);
    EXPECT_TRUE(movement->coverFace);
    Run(1);
    EXPECT_FALSE(movement->coverFace) << "uncovered on the first intro frame";

    // One frame has already run, so this stops a little under 0.1 s before the end of the blend.
    // The next 0.2 s carries it past the end.
    RunSeconds(camera->introShotB_BlendDuration - 0.1f);
    EXPECT_FALSE(camera->introBlendComplete);
    EXPECT_NE(cameraNode()->localPosition(), glm::vec3(0.0f));
    RunSeconds(0.2f);
    EXPECT_TRUE(camera->introBlendComplete);
    EXPECT_EQ(shotBs, 1);
    // The node ends exactly at its parent's origin. From then on the rig and its offset node alone
    // decide where the camera stands.
    EXPECT_EQ(cameraNode()->localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(camera->gameCamera->fieldOfView, camera->targetFOV);
}

TEST_F(CameraTest, ShotBBeginsOnTheFrameShotAsGameTimeReachesItsHold)
{
    camera->Activate(false);
    EXPECT_EQ(shotBs, 0);
    EXPECT_EQ(camera->gameCamera->fieldOfView, camera->shotAFOV);
    EXPECT_LT(glm::distance(cameraNode()->position(), camera->introShotAXForm->position()), 1e-4f);

    // Game time stands still: so does the opening.
    engine::Time::SetTimeScale(0.0f);
    // Two seconds of real frames with game time stopped: shot A's clock stays at exactly zero.
    Run(120);
    EXPECT_EQ(camera->currentIntroShotATime, 0.0f);
    EXPECT_EQ(shotBs, 0);
    engine::Time::SetTimeScale(1.0f);

    float before = camera->currentIntroShotATime;
    int frames = 0;
    // The frame limit ends the loop if shot B never begins; the assertion after it then reports
    // the failure.
    while (shotBs == 0 && frames < 200) {
        // Holds shot A's time from the frame before. Being below the hold there and equal to it
        // afterwards proves that shot B began on the first possible frame.
        before = camera->currentIntroShotATime;
        Run(1);
        ++frames;
        if (shotBs == 0) {
            EXPECT_LT(camera->gameCamera->fieldOfView, camera->shotAFOV) << "shot A narrows as it holds";
            EXPECT_TRUE(movement->coverFace) << "the face stays covered through shot A";
        }
    }
    ASSERT_EQ(shotBs, 1);
    EXPECT_LT(before, camera->introShotA_HoldDuration) << "not reached a frame earlier";
    // The last frame may overshoot the hold, so the clock is cut back to the exact duration.
    EXPECT_EQ(camera->currentIntroShotATime, camera->introShotA_HoldDuration);
    EXPECT_EQ(camera->gameCamera->fieldOfView, camera->shotBFOV);
    EXPECT_LT(glm::distance(cameraNode()->position(), camera->introShotBXForm->position()), 1e-4f);
    // The face uncovers at its game time, not at shot B.
    RunSeconds(camera->unblockFaceTime - camera->introShotA_HoldDuration - 0.1f);
    // The run above stops 0.1 s before the uncover time, counted from the start of shot A, and the
    // next 0.2 s passes it.
    EXPECT_TRUE(movement->coverFace);
    RunSeconds(0.2f);
    EXPECT_FALSE(movement->coverFace);
    EXPECT_EQ(shotBs, 1);
}

// The two intro phases on a straight easing: shot A narrows from 35 to 25
// degrees over its 1.5 s hold; shot B's blend moves the camera from shot
// B's pose to the follow view over 3 s, the field of view from 65 to the
// follow view's.
TEST_F(CameraTest, TheIntroBlendsFollowTheirEasingAtTheWorkedValues)
{
    // With straight easing the blend fraction equals elapsed time over duration, so the expected
    // values can be worked out by hand. The curve and the tuning are set before Activate, which
    // applies the first field of view.
    camera->introBlendCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    camera->shotAFOV = 35.0f;
    camera->shotAFOVEnd = 25.0f;
    camera->shotBFOV = 65.0f;
    camera->introShotA_HoldDuration = 1.5f;
    camera->introShotB_BlendDuration = 3.0f;
    camera->Activate(false);
    // Frame times add up with rounding, so the small margin avoids an extra frame when the sum
    // lands just short of 0.75.
    while (camera->currentIntroShotATime < 0.75f - 1e-4f)
        Run(1);
    // The fraction comes from the clock's real value, which may lie up to a frame past 0.75.
    const float a = camera->currentIntroShotATime / 1.5f;
    EXPECT_NEAR(a, 0.5f, FRAME);
    EXPECT_NEAR(camera->gameCamera->fieldOfView, 35.0f + (25.0f - 35.0f) * a, 1e-3f) << "30 degrees halfway";
    while (!camera->shotAComplete)
        Run(1);
    const glm::vec3 shotB = camera->introShotBXForm->position();
    // These times are a quarter, a half and three quarters of the 3 s blend. At 0.75 s the lens
    // has gone a quarter of the way from 65 degrees to the follow view's angle.
    for (const float at : {0.75f, 1.5f, 2.25f}) {
        SCOPED_TRACE(at);
        while (camera->currentBlendTime < at - 1e-4f)
            Run(1);
        const float k = camera->currentBlendTime / 3.0f;
        EXPECT_NEAR(camera->gameCamera->fieldOfView, 65.0f + (camera->targetFOV - 65.0f) * k, 1e-3f);
        // The end point is read again at each time because it is the rig's current place, which
        // may move while the blend runs.
        const glm::vec3 expected = shotB + (camera->offsetXForm->position() - shotB) * k;
        EXPECT_LT(glm::distance(cameraNode()->position(), expected), 1e-3f);
    }
    RunSeconds(1.0f);
    EXPECT_TRUE(camera->introBlendComplete);
    EXPECT_EQ(camera->gameCamera->fieldOfView, camera->targetFOV);
}

TEST_F(CameraTest, ActivateAfterTheOpeningOnlyShowsTheRig)
{
    // An opening cut short during the blend (a crash) is not played again.
    camera->Activate(false);
    while (shotBs == 0)
        Run(1);
    // Ten frames put the cut well inside the blend, with shot B already announced.
    Run(10);
    camera->Deactivate();
    camera->Activate(false);
    EXPECT_EQ(shotBs, 1);
    // Showing the rig again completes the interrupted blend at once, without waiting for a frame.
    EXPECT_TRUE(camera->introBlendComplete);
    EXPECT_FALSE(movement->coverFace);

    // After the blend: no face cover, no event, no shot pose.
    camera->Deactivate();
    // Moving the rig to a new start does not rearm the opening either; the completed state
    // survives Reset.
    camera->Reset({0.0f, 0.0f, 30.0f}, engine::Quaternion::Identity());
    camera->Deactivate();
    camera->Activate(false);
    EXPECT_TRUE(camera->gameObject()->activeSelf());
    EXPECT_EQ(shotBs, 1);
    EXPECT_FALSE(movement->coverFace);
    EXPECT_EQ(cameraNode()->localPosition(), glm::vec3(0.0f));
}

TEST_F(CameraTest, OnlyLandingsHarderThanTheThresholdDipAndNotBeforeTheBlendEnds)
{
    // With the curve held at 1, the depth is 0.4 times the force over 16, capped at 0.4: a force
    // of 8 dips 0.2 and a force of 12 dips 0.3.
    camera->minGroundImpactForce = 6.0f;
    camera->maxGroundImpactForce = 16.0f;
    camera->maxGroundImpactDistance = 0.4f;
    camera->groundImpactDuration = 0.5f;
    camera->groundImpactCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);

    // During the opening a landing starts nothing that moves the camera.
    camera->Activate(true);
    // The force of 12 is over the threshold, so it is the unfinished blend that keeps this landing
    // from dipping the camera.
    camera->Movement_onGrounded(true, {0.0f, -12.0f, 0.0f});
    Run(1);
    EXPECT_EQ(camera->groundImpactTimeRemaining, 0.0f) << "the blend clears it";
    RunSeconds(camera->introShotB_BlendDuration);
    ASSERT_TRUE(camera->introBlendComplete);
    Run(1);
    EXPECT_EQ(cameraNode()->localPosition(), glm::vec3(0.0f));

    struct Case {
        bool grounded;
        float force;
        bool dips;
    };
    // The threshold is exclusive, so 6 does nothing in either direction. A force of 30 without
    // ground contact is ignored too. The sign does not matter: 8 and -12 both dip.
    for (const Case c : {Case{true, 6.0f, false}, Case{true, -6.0f, false}, Case{false, 30.0f, false},
                         Case{true, 8.0f, true}, Case{true, -12.0f, true}}) {
        SCOPED_TRACE(c.force);
        // Clears the dip left by the case before, so a remaining time of 0.5 can come from this
        // landing alone.
        camera->groundImpactTimeRemaining = 0.0f;
        camera->Movement_onGrounded(c.grounded, {0.0f, c.force, 0.0f});
        EXPECT_EQ(camera->groundImpactTimeRemaining, c.dips ? 0.5f : 0.0f);
        Run(1);
        if (c.dips) {
            EXPECT_NEAR(cameraNode()->localPosition().y, -0.4f * std::fabs(c.force) / 16.0f, 1e-5f);
        }
    }
    // A harder landing during the dip restarts it with its own force.
    Run(10);
    camera->Movement_onGrounded(true, {0.0f, -32.0f, 0.0f});
    EXPECT_EQ(camera->groundImpactTimeRemaining, 0.5f);
    // The force is stored uncapped as a magnitude; the cap applies when the depth is worked out,
    // so 32 gives the same 0.4 as 16.
    EXPECT_EQ(camera->groundImpactForce, 32.0f);
    Run(1);
    EXPECT_NEAR(cameraNode()->localPosition().y, -0.4f, 1e-5f) << "the depth is capped at the full force";
    RunSeconds(0.6f);
    EXPECT_EQ(camera->groundImpactTimeRemaining, 0.0f);
}

TEST_F(CameraTest, InTheAirWithNoFallDirectionTheJumpSmoothingApplies)
{
    CompleteIntro();
    // Jump smoothing snaps the rig up to the target; the others barely move it.
    camera->jumpPanSmoothingMin = camera->jumpPanSmoothingMax = {0.0001f, 0.0001f};
    camera->groundPanSmoothingMin = camera->groundPanSmoothingMax = {10.0f, 10.0f};
    camera->fallPanSmoothingMin = camera->fallPanSmoothingMax = {10.0f, 10.0f};
    // A fall direction of zero is the borderline case: the rider is off the ground but not yet
    // falling, so the fall smoothing must not be picked.
    ASSERT_EQ(movement->fallDirection(), 0.0f);
    for (const bool grounded : {false, true}) {
        SCOPED_TRACE(grounded ? "grounded" : "airborne");
        movement->SetGrounded(grounded, glm::vec3(0.0f));
        camera->xForm->SetPosition(target->position() - glm::vec3(0.0f, 2.0f, 0.0f));
        // Vertical speed left by the airborne round would carry the rig upward in the grounded
        // round and blur the difference.
        camera->panVelocityY = 0.0f;
        camera->UpdateCamera(FRAME);
        const float gap = target->position().y - camera->xForm->position().y;
        if (grounded) {
            // Of the 2 units between rig and target, a smoothing time of 10 covers less than 0.1
            // in one step, while the jump's 0.0001 closes the whole gap.
            EXPECT_GT(gap, 1.9f);
        } else {
            EXPECT_NEAR(gap, 0.0f, 1e-4f);
        }
    }
}

TEST_F(CameraTest, AnOverrideHoldsTheRigAndTheCameraWhileTheSpeedBlendStillApplies)
{
    CompleteIntro();
    engine::GameObject* pose = engine::GameObject::Create("BoosterCamera");
    // A pose turned on all three axes and away from the rider, so neither following nor looking at
    // the target could produce it by chance.
    pose->transform()->SetPositionAndRotation({7.0f, 12.0f, 40.0f}, engine::Quaternion::Euler(20.0f, 150.0f, 5.0f));
    camera->xFormOveride = pose->transform();
    camera->fovCurve = engine::AnimationCurve::Constant(0.0f, 1.0f, 0.25f); // a quarter of the way to full speed
    camera->SetCameraTargetOffset({0.0f, 0.5f, 0.0f});
    // A strong lean would normally roll the view; the rotation check in the loop shows that the
    // override suppresses it.
    movement->SetLeanFactor(0.8f);
    for (int i = 0; i < 30; ++i) {
        target->parent()->SetPosition(target->parent()->position() + glm::vec3(0.3f, 0.0f, 1.0f));
        Run(1);
        // The rig takes the pose's position exactly. The rotation reaches the camera through its
        // parents, so it is compared with a tolerance.
        ASSERT_EQ(camera->xForm->position(), pose->transform()->position()) << i;
        ASSERT_TRUE(SameRotation(cameraNode()->rotation(), pose->transform()->rotation())) << i;
    }
    // Mixes from the value at rest to the value at full speed, matching the constant 0.25 of the
    // curve above.
    const auto quarter = [](float atRest, float atSpeed) { return atRest + (atSpeed - atRest) * 0.25f; };
    EXPECT_FLOAT_EQ(camera->gameCamera->fieldOfView, quarter(camera->minFov, camera->maxFov));
    // Height grows with speed but distance shrinks, so the z term starts from the maximum and
    // moves toward the minimum.
    const glm::vec3 offset{camera->xOffset, quarter(camera->minYOffset, camera->maxYOffset),
                           quarter(camera->maxZDistance, camera->minZDistance)};
    EXPECT_LT(glm::distance(camera->offsetXForm->localPosition(), offset), 1e-5f);
    // The extra 0.5 is the target offset set earlier, added on top of the blended height.
    const float y = quarter(camera->minTargetYOffset, camera->maxTargetYOffset) + 0.5f;
    EXPECT_LT(glm::distance(target->localPosition(), glm::vec3(camera->targetXOffset, y, 0.0f)), 1e-5f);
}

TEST_F(CameraTest, ClearingTheTargetOffsetRunsInRealTimeAndStopsWithTheRig)
{
    camera->Activate(true);
    // A duration of zero or less leaves nothing to animate, so the offset is dropped inside the
    // call.
    for (const float duration : {0.0f, -1.0f}) {
        camera->SetCameraTargetOffset({1.0f, 2.0f, 0.0f});
        camera->ClearCameraTargetOffset(duration, engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(camera->cameraTargetOffset, glm::vec3(0.0f)) << duration;
    }

    // 0.75 s of real time while game time stands still.
    engine::Time::SetTimeScale(0.0f);
    camera->SetCameraTargetOffset({0.0f, 2.0f, 0.0f});
    camera->ClearCameraTargetOffset(0.75f, engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    // 30 frames are 0.5 s, two thirds of the way along a straight curve, which leaves about 0.67
    // of the 2 units.
    Run(30);
    EXPECT_GT(camera->cameraTargetOffset.y, 0.1f);
    EXPECT_LT(camera->cameraTargetOffset.y, 1.9f);
    Run(17); // 0.75 s and a frame's rounding
    EXPECT_EQ(camera->cameraTargetOffset, glm::vec3(0.0f));
    // The task ends by itself and does not linger once the offset is cleared.
    EXPECT_EQ(camera->RunningTaskCount(), 0u);
    engine::Time::SetTimeScale(1.0f);

    // Hiding the rig ends the task and drops the offset.
    camera->SetCameraTargetOffset({0.0f, 2.0f, 0.0f});
    camera->ClearCameraTargetOffset(0.75f, engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    Run(5);
    camera->Deactivate();
    EXPECT_EQ(camera->cameraTargetOffset, glm::vec3(0.0f));
    camera->Activate(true);
    camera->SetCameraTargetOffset({0.0f, 2.0f, 0.0f});
    Run(10);
    // A clearing task that outlived the hiding would have begun to lower this new offset within
    // the ten frames.
    EXPECT_EQ(camera->cameraTargetOffset, glm::vec3(0.0f, 2.0f, 0.0f)) << "nothing clears it any more";
}

TEST_F(CameraTest, TheFollowViewRidesBehindAndAboveLookingAtTheRider)
{
    CompleteIntro();
    // The rider rolls down the course: the view trails it, higher, looking ahead.
    movement->velocity = {0.0f, 0.0f, 12.0f};
    // The rider is moved by hand, 0.2 per frame or 12 per second, to agree with the velocity set
    // above.
    for (int i = 0; i < 60; ++i) {
        target->parent()->SetPosition(target->parent()->position() + glm::vec3(0.0f, 0.0f, 0.2f));
        Run(1);
    }
    const glm::vec3 eye = cameraNode()->position();
    EXPECT_LT(eye.z, target->position().z - 3.0f);
    EXPECT_GT(eye.y, target->position().y);
    EXPECT_GT(cameraNode()->forward().z, 0.8f);
    const glm::vec3 view = camera->gameCamera->WorldToViewportPoint(target->position());
    // The middle of the viewport is 0.5 in both directions, so the rider has to appear near the
    // centre of the picture.
    EXPECT_NEAR(view.x, 0.5f, 0.05f);
    EXPECT_NEAR(view.y, 0.5f, 0.1f);

    // Steering on the ground leans the view away from the turn, up to the tilt.
    camera->leanSmooth = 1.0f;
    movement->SetLeanFactor(1.0f);
    // With the smoothing factor at 1, a single update takes the lean all the way to its goal, so
    // each check needs one step.
    camera->UpdateCamera(FRAME);
    EXPECT_FLOAT_EQ(camera->lean, -camera->leanTilt);
    movement->SetLeanFactor(0.0f);
    camera->UpdateCamera(FRAME);
    EXPECT_FLOAT_EQ(camera->lean, 0.0f);
}

using BareRigTest = physicstest::PhysicsFixture;

// Points the loader at an empty folder so that the template cannot be found. Create must still
// return a usable hidden rig.
TEST_F(BareRigTest, AMissingTemplateIsReportedAndABareRigStandsIn)
{
    enginetest::TempFolder empty;
    engine::Resources::SetContentRoot(empty.path());
    Global::ResetCachesForTesting();
    // A template loaded by an earlier test would otherwise still be available, and the empty
    // folder would not matter.
    engine::Templates::Clear();
    GameCamera* camera = GameCamera::Create();
    // The real content root comes back before the first assertion, so a failure below cannot leave
    // later tests without content.
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    Global::ResetCachesForTesting();
    EXPECT_TRUE(ErrorMentions("game camera:"));
    ASSERT_TRUE(camera);
    EXPECT_EQ(GameCamera::Instance, camera);
    EXPECT_FALSE(camera->gameObject()->activeSelf());
    ASSERT_TRUE(camera->offsetXForm && camera->gameCameraXform && camera->streakPivot && camera->gameCamera);
    EXPECT_FALSE(camera->introShotAXForm);
    // No shots to pose, but the opening still runs its course.
    int shotBs = 0;
    // The handler refers to a local counter, so it has to be unsubscribed before this test
    // returns; no fatal assertion stands between the two calls.
    const engine::EventToken token = GameCamera::onShotBStart.Subscribe([&shotBs] { ++shotBs; });
    camera->Activate(false);
    RunSeconds(camera->introShotA_HoldDuration + camera->introShotB_BlendDuration + 0.1f);
    GameCamera::onShotBStart.Unsubscribe(token);
    EXPECT_EQ(shotBs, 1);
    EXPECT_TRUE(camera->introBlendComplete);
}

// The angle is twice the arctangent of half the height over the distance. Height 2 at distance 1
// gives 2 x 45 = 90 degrees, and at distance 10 gives 2 x 5.71 = 11.42.
TEST_F(CameraTest, FramingAngleAndItsBounds)
{
    EXPECT_NEAR(ActionCamera::FramingAngle(2.0f, 1.0f), 90.0f, 1e-3f);
    EXPECT_NEAR(ActionCamera::FramingAngle(2.0f, 10.0f), 11.4212f, 1e-3f);
}

// Adds an action camera to the rider and rig of the base fixture, because it films through the
// game camera's own node and cannot be tested without one.
class ActionCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        target->SetPosition({0.0f, 1.0f, 0.0f});
        action = engine::GameObject::Create("ActionCamera")->AddComponent<ActionCamera>();
        action->cameraTarget = target;
        // The mask holds one bit per layer, so layer 8 becomes 1 << 8. Boxes built on that layer
        // can block a shot or serve as ground.
        action->obstructionMask = 1 << SOLID;
    }
    ActionCamera* action = nullptr;
};

TEST_F(ActionCameraTest, WithNoGroundTheShotStandsThreeMetresAboveTheEyeAndResetTakesTheNodeBack)
{
    camera->Activate(true);
    Run(1);
    // Remembers where the follow view had the camera, to show that the action camera moves it when
    // it takes over.
    const glm::vec3 before = cameraNode()->position();
    camera->Deactivate();
    action->Activate();
    ASSERT_TRUE(action->active());
    EXPECT_EQ(cameraNode()->parent(), action->transform());
    const glm::vec3 c = action->transform()->position();
    EXPECT_NE(c, before);
    // The eye is half a unit above the target, so three units above the eye is 3.5 above the
    // target.
    EXPECT_NEAR(c.y, target->position().y + 3.5f, 1e-4f);
    EXPECT_NEAR(c.z, target->position().z + action->shotZOffsetMax, 1e-4f);
    // The sideways offset varies from shot to shot, so its range is checked and not an exact
    // value.
    EXPECT_LE(std::abs(c.x), action->xOffsetRange);
    EXPECT_EQ(camera->gameCamera->fieldOfView, action->maxFov);
    // Deactivated, the camera node stays until the game camera's Reset.
    action->Deactivate();
    // Deactivate does not hand the node back. Code that shows the follow camera again has to call
    // its Reset first, or the camera stays on the action camera.
    EXPECT_EQ(cameraNode()->parent(), action->transform());
    camera->Reset({0.0f, 0.0f, 5.0f}, engine::Quaternion::Identity());
    EXPECT_EQ(cameraNode()->parent(), camera->offsetXForm);
    EXPECT_EQ(cameraNode()->localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(camera->xForm->position(), glm::vec3(0.0f, 0.0f, 5.0f));
}

TEST_F(ActionCameraTest, ABlockedFirstCandidateGivesAFollowShot)
{
    // A wall right in front of the eye, nearer than the shortest shot.
    Box("Wall", {0.0f, 1.5f, 1.0f}, {20.0f, 6.0f, 0.2f}, SOLID);
    Run(1);
    action->Activate();
    // The wall's near face is at z 0.9, so the view ahead is blocked and the shot falls back to a
    // fixed offset from the rider.
    EXPECT_LT(glm::distance(action->transform()->position(), target->position() + action->followOffset), 1e-4f);
    EXPECT_EQ(camera->gameCamera->fieldOfView, action->maxFov);
}

TEST_F(ActionCameraTest, ShotsOnTheGroundStandAtTheirHeightAndCutAfterTheLongestShot)
{
    // The box is 1 high and centred at -0.5, so its top lies at y 0 and a shot's height above
    // ground equals its y.
    Box("Ground", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 400.0f}, SOLID);
    Run(1);
    action->Activate();
    EXPECT_NEAR(action->transform()->position().y, action->minGroundHeight, 0.02f);
    const float first = action->lastTransitionTime();
    // The rider rides away: the shot is cut for a new one ahead.
    for (int i = 0; i < 60 * 5; ++i) {
        // 300 frames of 0.3 take the rider 90 units ahead, still over the ground, which reaches to
        // z 200.
        target->SetPosition(target->position() + glm::vec3(0.0f, 0.0f, 0.3f));
        Run(1);
    }
    EXPECT_GT(action->lastTransitionTime(), first);
    // A camera beyond z 30 shows that new shots are placed near the moving rider and not around
    // the starting point.
    EXPECT_GT(action->transform()->position().z, 30.0f);
    EXPECT_GE(camera->gameCamera->fieldOfView, action->minFov);
    EXPECT_LE(camera->gameCamera->fieldOfView, action->maxFov);
}

} // namespace
} // namespace korvan
