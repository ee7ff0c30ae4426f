// The action camera's zones and hand-held sway, the follow camera's streak
// pivot, and the small camera helpers.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/epsilon.hpp>

#include "engine/base/LayerMask.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ActionCamera.h"
#include "rider/ActionCameraZone.h"
#include "rider/AspectRatioFOV.h"
#include "rider/CameraNoise.h"
#include "rider/DynamicFOV.h"
#include "core/Global.h"
#include "rider/GameCamera.h"
#include "rider/Lookat.h"

namespace korvan {
namespace {

// Drives the follow camera, the action camera and their small helper components frame by frame
// over a physics world, then reads positions, angles and fields of view back from the scene. The
// fixture creates a rider target, a follow camera and an action camera aimed at that target.
// Activating the action camera moves the follow camera's node under it, so those tests look at
// both objects. The field-of-view and noise tests at the end build their own camera objects beside
// the rig.
constexpr int KORVAN = 20, RIDER = 21;

class CameraHelpersTest : public physicstest::PhysicsFixture {
protected:
    // The base fixture has to be set up first because the objects below live in its world. The two
    // layers get their names before a collider or a zone exists.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        engine::LayerMask::SetLayerName(KORVAN, "Korvan");
        engine::LayerMask::SetLayerName(RIDER, "Rider");
        target = engine::GameObject::Create("Rider")->transform();
        target->SetPosition({0.0f, 1.0f, 0.0f});
        Global::ResetCachesForTesting();
        follow = GameCamera::Create();
        action = engine::GameObject::Create("ActionCamera")->AddComponent<ActionCamera>();
        action->cameraTarget = target;
    }

    // Each call makes a new object, so two colliders on rider layers count as two separate bodies
    // entering a zone. The layer is set before the collider is added.
    engine::Collider* ColliderOn(int layer)
    {
        engine::GameObject* go = engine::GameObject::Create("Part");
        go->SetLayer(layer);
        return go->AddComponent<engine::BoxCollider>();
    }

    engine::Transform* target = nullptr;
    GameCamera* follow = nullptr;
    ActionCamera* action = nullptr;
};

// The zone counts the rider's colliders: the first to enter takes the camera, and it is given back
// when the count returns to zero. A single flag would release it as soon as one limb left.
TEST_F(CameraHelpersTest, AZoneHoldsTheCameraFromTheFirstEnteringToTheLastLeaving)
{
    action->Activate();
    engine::GameObject* zoneObject = engine::GameObject::Create("Zone");
    engine::GameObject* point = engine::GameObject::Create("ZonePoint");
    point->transform()->SetPosition({5.0f, 4.0f, 20.0f});
    auto* zone = zoneObject->AddComponent<ActionCameraZone>();
    zone->zonePoint = point->transform();
    auto* other = engine::GameObject::Create("Other")->AddComponent<ActionCameraZone>();

    engine::Collider* body = ColliderOn(KORVAN);
    engine::Collider* limb = ColliderOn(RIDER);
    engine::Collider* prop = ColliderOn(0);
    zone->OnTriggerEnter(*prop); // not the rider: nothing
    EXPECT_EQ(action->currentZone, nullptr);
    zone->OnTriggerEnter(*body);
    EXPECT_EQ(action->currentZone, zone);
    EXPECT_EQ(action->transform()->position(), point->transform()->position());
    // 40 is a marker value. If the second collider placed the camera again, the field of view
    // would be set anew and the marker lost.
    follow->gameCamera->fieldOfView = 40.0f;
    zone->OnTriggerEnter(*limb); // the second collider does not place it again
    EXPECT_EQ(follow->gameCamera->fieldOfView, 40.0f);
    // The body and the limb make two; the prop on layer 0 was not counted.
    EXPECT_EQ(zone->enterCount, 2);

    // Held: no cuts and no drift however long the shot lasts.
    const float cut = action->lastTransitionTime();
    // 180 frames of 0.2 carry the rider from z 0 to z 36, past the zone point at z 20, so the held
    // camera has to turn right round to keep its aim.
    for (int i = 0; i < 60 * 3; ++i) {
        target->SetPosition(target->position() + glm::vec3(0.0f, 0.0f, 0.2f));
        Run(1);
    }
    EXPECT_EQ(action->lastTransitionTime(), cut);
    EXPECT_EQ(action->transform()->position(), point->transform()->position());
    // Still aimed at the rider.
    EXPECT_GT(glm::dot(action->transform()->forward(), glm::normalize(target->position() - action->transform()->position())), 0.95f);

    other->OnTriggerExit(*body); // leaving another zone changes nothing
    EXPECT_EQ(action->currentZone, zone);
    zone->OnTriggerExit(*body);
    EXPECT_EQ(action->currentZone, zone);
    // The count goes from 2 to 1 when the body leaves and to 0 here, which is what frees the
    // camera.
    zone->OnTriggerExit(*limb);
    EXPECT_EQ(action->currentZone, nullptr);
    Run(60 * 5);
    EXPECT_GT(action->lastTransitionTime(), cut) << "shots cut again once released";
}

// The strength moves by 2 per second: 15 frames of 1/60 s give 0.5, and 30 would give 1. The
// longer runs of 45 frames show that it stops exactly at 1 and at 0, so the target position
// carries the full displacement or none.
TEST_F(CameraHelpersTest, TheHandHeldSwayEasesInAndOutWithItsFlag)
{
    action->Activate();
    action->handheldWobble = true;
    Run(15);
    EXPECT_NEAR(action->handheldWobbleStrength, 0.5f, 0.02f);
    Run(30);
    EXPECT_EQ(action->handheldWobbleStrength, 1.0f);
    EXPECT_EQ(action->GetCameraTargetPosition(), target->position() + action->handheldWobbleDisplacement);
    action->handheldWobble = false;
    Run(45);
    EXPECT_EQ(action->handheldWobbleStrength, 0.0f);
    EXPECT_EQ(action->GetCameraTargetPosition(), target->position());
}

TEST_F(CameraHelpersTest, AReplaySwaysTheCameraByHandOnlyWhileItsFlagIsSet)
{
    // The hand-held node below the action camera holds the game camera.
    engine::GameObject* handheld = engine::GameObject::Create("Handheld");
    // The node has to hang below the action camera before Activate, which finds it there and puts
    // the game camera under it. Without such a node the camera hangs directly on the action
    // camera.
    handheld->transform()->SetParent(action->transform(), false);
    auto* sway = handheld->AddComponent<CameraNoise>();
    sway->heightScale = 0.06f;
    sway->widthScale = 0.05f;
    sway->horizontalNoise = true;
    action->Activate();
    ASSERT_EQ(action->handheld(), sway);
    engine::Transform* camera = follow->gameCameraXform;
    EXPECT_EQ(camera->parent(), handheld->transform());
    EXPECT_FALSE(sway->enabled()) << "a run's crash is not swayed";
    Run(30);
    EXPECT_EQ(handheld->transform()->localPosition(), glm::vec3(0.0f));

    action->handheldWobble = true;
    // Keeps the largest offset seen. The bounds in the loop would also hold for a node that never
    // moved, so this value proves that there is motion.
    float most = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        const glm::vec3 p = handheld->transform()->localPosition();
        EXPECT_LE(std::abs(p.y), 0.06f + 1e-5f);
        EXPECT_LE(std::abs(p.x), 0.05f + 1e-5f);
        most = std::max(most, glm::length(p));
    }
    EXPECT_GT(most, 0.005f) << "the camera sways";
    action->handheldWobble = false;
    Run(2);
    // The node returns to exactly zero; an offset left from the last swaying frame would keep the
    // camera displaced.
    EXPECT_EQ(handheld->transform()->localPosition(), glm::vec3(0.0f)) << "and stands still again";
    action->Deactivate();
    EXPECT_FALSE(sway->enabled());
}

TEST_F(CameraHelpersTest, TheStreakPivotLeansTowardTheRigsMotion)
{
    engine::Transform* camera = follow->gameCameraXform;
    engine::Transform* pivot = follow->streakPivot;
    // The pivot compares the rig's position with the one stored by the previous call. No movement
    // between the two gives no direction to lean toward, so it falls back to the view.
    follow->OrientStreakPivot();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(pivot->forward(), camera->forward(), 1e-5f)))
        << "a rig standing still: the streaks run along the view";
    // The rig moves sideways: the pivot turns part of the way toward it.
    follow->xForm->SetPosition(follow->xForm->position() + glm::vec3(1.0f, 0.0f, 0.0f));
    follow->OrientStreakPivot();
    const glm::vec3 f = pivot->forward();
    EXPECT_GT(f.x, 0.1f);
    // The pivot stays nearer to the view than to the sideways motion, so it turns less than
    // halfway.
    EXPECT_GT(glm::dot(f, camera->forward()), glm::dot(f, glm::vec3(1, 0, 0)));
    EXPECT_NEAR(glm::dot(pivot->up(), camera->up()), 1.0f, 0.1f);
    // The stored position moves on with each call, so the next lean is measured from here and the
    // same step is not counted twice.
    EXPECT_EQ(follow->lastPosition, follow->xForm->position());
}

TEST_F(CameraHelpersTest, DynamicFieldOfViewFramesItsHeightWithinBounds)
{
    engine::GameObject* go = engine::GameObject::Create("Cam");
    go->AddComponent<engine::Camera>();
    go->AddComponent<Lookat>()->target = target;
    auto* fov = go->AddComponent<DynamicFOV>();
    fov->Awake();
    EXPECT_EQ(fov->target, target) << "taken from the Lookat";
    struct Case {
        float depth, fov;
    };
    // The angle frames a height of 2 and is kept between 35 and 65 degrees. Depth 1 would need 90
    // and gives 65, depth 10 would need 11.4 and gives 35, and depth 2 needs about 53.1, which
    // passes unchanged. Depth 0 gives the wide bound and a point behind the camera the narrow one.
    for (const Case& c : {Case{-3.0f, 35.0f}, Case{0.0f, 65.0f}, Case{1.0f, 65.0f}, Case{10.0f, 35.0f},
                          Case{2.0f, ActionCamera::FramingAngle(2.0f, 2.0f)}})
        EXPECT_NEAR(fov->FieldOfViewAt(c.depth), c.fov, 1e-4f) << c.depth;
    // Two units behind the target at the same height, so the depth is 2 and the frame's result
    // must match the last case above.
    go->transform()->SetPosition({0.0f, 1.0f, -2.0f});
    Run(1);
    EXPECT_NEAR(go->GetComponent<engine::Camera>()->fieldOfView, ActionCamera::FramingAngle(2.0f, 2.0f), 0.01f);
    EXPECT_GT(go->transform()->forward().z, 0.99f) << "aimed by the Lookat";
}

TEST_F(CameraHelpersTest, TheScreensShapePicksTheFieldOfViewAndTheNoiseStaysInItsRange)
{
    auto* camera = engine::GameObject::Create("Cam")->AddComponent<engine::Camera>();
    auto* shape = camera->gameObject()->AddComponent<AspectRatioFOV>();
    shape->cam = camera;
    // The change from 50 to 39 degrees lies somewhere between the 4:3 and 3:2 shapes; wider
    // screens keep 39.
    for (auto [aspect, want] : {std::pair{4.0f / 3.0f, 50.0f}, std::pair{1.5f, 39.0f}, std::pair{16.0f / 9.0f, 39.0f}}) {
        shape->Apply(aspect);
        EXPECT_EQ(camera->fieldOfView, want) << aspect;
    }
    // An orthographic camera has no use for a field of view, so the shape sets its size instead.
    shape->isOrtho = true;
    shape->Apply(1.4f);
    EXPECT_EQ(camera->orthographicSize, 6.0f);

    engine::GameObject* node = engine::GameObject::Create("Noise");
    // The non-zero x and z show that the noise writes the height alone while horizontal noise is
    // off. Resetting the whole position would lose the 7 and the 3.
    node->transform()->SetLocalPosition({7.0f, 0.0f, 3.0f});
    auto* noise = node->AddComponent<CameraNoise>();
    noise->heightScale = 0.5f;
    bool moved = false;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        const glm::vec3 p = node->transform()->localPosition();
        EXPECT_LE(std::abs(p.y), 0.5f);
        EXPECT_EQ(p.x, 7.0f);
        EXPECT_EQ(p.z, 3.0f);
        moved = moved || p.y != 0.0f;
    }
    EXPECT_TRUE(moved);
}

} // namespace
} // namespace korvan
