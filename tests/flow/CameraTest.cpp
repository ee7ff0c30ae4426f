// The follow and action cameras over a small physics world.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/PhysicsTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ActionCamera.h"
#include "rider/FollowCamera.h"

namespace korvan {
namespace {

constexpr int SOLID = 8;

class CameraTest : public physicstest::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        target = engine::GameObject::Create("Rider")->transform();
        target->SetPosition({0.0f, 1.0f, 0.0f});
        follow = engine::GameObject::Create("FollowCamera")->AddComponent<FollowCamera>();
        follow->target = target;
        follow->Snap();
        action = engine::GameObject::Create("ActionCamera")->AddComponent<ActionCamera>();
        action->followCamera = follow;
        action->cameraTarget = target;
        action->obstructionMask = 1 << SOLID;
    }

    engine::Transform* target = nullptr;
    FollowCamera* follow = nullptr;
    ActionCamera* action = nullptr;
};

TEST_F(CameraTest, TheRigRidesBehindAndAboveTheTargetLookingAhead)
{
    ASSERT_TRUE(follow->cameraNode() && follow->camera());
    EXPECT_EQ(follow->cameraNode()->parent(), follow->offsetNode());
    const glm::vec3 eye = follow->cameraNode()->position();
    EXPECT_LT(eye.z, target->position().z);
    EXPECT_GT(eye.y, target->position().y);
    EXPECT_GT(follow->cameraNode()->forward().z, 0.8f);
    // Wider with speed, within its bounds.
    EXPECT_FLOAT_EQ(follow->FieldOfViewFor(0.0f), follow->minFieldOfView);
    EXPECT_FLOAT_EQ(follow->FieldOfViewFor(1000.0f), follow->maxFieldOfView);
    EXPECT_GT(follow->FieldOfViewFor(20.0f), follow->FieldOfViewFor(12.0f));
}

TEST_F(CameraTest, TheOpeningShotsRaiseTheSecondShotOnce)
{
    int second = 0;
    follow->onSecondShot.Subscribe([&] { ++second; });
    follow->PlayIntroShots();
    const glm::vec3 opening = follow->offsetNode()->localPosition();
    EXPECT_EQ(opening, follow->introOffset);
    Run(60 * 3);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(follow->inIntroShot());
    EXPECT_LT(glm::distance(follow->offsetNode()->localPosition(), follow->offset), 1e-3f);
}

TEST_F(CameraTest, FramingAngleAndItsBounds)
{
    EXPECT_NEAR(ActionCamera::FramingAngle(2.0f, 1.0f), 90.0f, 1e-3f);
    EXPECT_NEAR(ActionCamera::FramingAngle(2.0f, 10.0f), 11.4212f, 1e-3f);
}

TEST_F(CameraTest, WithNoGroundTheShotStandsThreeMetresAboveTheEye)
{
    action->Activate();
    ASSERT_TRUE(action->active());
    EXPECT_EQ(follow->cameraNode()->parent(), action->transform());
    const glm::vec3 c = action->transform()->position();
    EXPECT_NEAR(c.y, target->position().y + 3.5f, 1e-4f);
    EXPECT_NEAR(c.z, target->position().z + action->shotZOffsetMax, 1e-4f);
    EXPECT_LE(std::abs(c.x), action->xOffsetRange);
    EXPECT_EQ(follow->camera()->fieldOfView, action->maxFov);
    // Deactivated, the follow rig has its camera node back.
    action->Deactivate();
    EXPECT_EQ(follow->cameraNode()->parent(), follow->offsetNode());
}

TEST_F(CameraTest, ABlockedFirstCandidateGivesAFollowShot)
{
    // A wall right in front of the eye, nearer than the shortest shot.
    Box("Wall", {0.0f, 1.5f, 1.0f}, {20.0f, 6.0f, 0.2f}, SOLID);
    Run(1);
    action->Activate();
    EXPECT_LT(glm::distance(action->transform()->position(), target->position() + action->followOffset), 1e-4f);
    EXPECT_EQ(follow->camera()->fieldOfView, action->maxFov);
}

TEST_F(CameraTest, ShotsOnTheGroundStandAtTheirHeightAndCutAfterTheLongestShot)
{
    Box("Ground", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 400.0f}, SOLID);
    Run(1);
    action->Activate();
    EXPECT_NEAR(action->transform()->position().y, action->minGroundHeight, 0.02f);
    const float first = action->lastTransitionTime();
    // The rider rides away: the shot is cut for a new one ahead.
    for (int i = 0; i < 60 * 5; ++i) {
        target->SetPosition(target->position() + glm::vec3(0.0f, 0.0f, 0.3f));
        Run(1);
    }
    EXPECT_GT(action->lastTransitionTime(), first);
    EXPECT_GT(action->transform()->position().z, 30.0f);
    EXPECT_GE(follow->camera()->fieldOfView, action->minFov);
    EXPECT_LE(follow->camera()->fieldOfView, action->maxFov);
}

} // namespace
} // namespace korvan

#include "core/flow/DeviceIdentifier.h"
#include "engine/base/Time.h"
#include "engine/render/QualitySettings.h"

namespace korvan {
namespace {

TEST(DeviceIdentifier, TheQualityTableSetsFrameRateAndDetail)
{
    struct Case {
        int quality;
        int fps;
        float bias;
    };
    for (const Case& c : {Case{0, 30, 0.4f}, Case{2, 30, 0.8f}, Case{3, 60, 0.9f}, Case{4, 60, 1.0f}}) {
        ASSERT_TRUE(DeviceIdentifier::SetQualityLevel(c.quality)) << c.quality;
        EXPECT_EQ(engine::Time::TargetFrameRate(), c.fps) << c.quality;
        EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), c.bias) << c.quality;
    }
    DeviceIdentifier::SetQualityLevel(2);
    for (int bad : {-1, 5, 1000}) {
        EXPECT_FALSE(DeviceIdentifier::SetQualityLevel(bad));
        EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
        EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 0.8f);
    }
    DeviceIdentifier::SetQualityLevel(4);
}

} // namespace
} // namespace korvan
