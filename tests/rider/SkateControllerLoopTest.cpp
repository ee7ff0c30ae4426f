/*
 * Exercises the rider's frame loop from outside: how frame time is cut into substeps, what stops
 * the loop, and what a reset, a template and the pose calls leave behind. The riding tests lay a
 * road, make a rider, then either run whole frames with RunSeconds or call StepFrame by hand. The
 * fixture's camera adds an entry to camera.steps for a completed substep, so the list shows how
 * many ran and how long they were. Leftover time stays in timeAcc between calls, so that field and
 * the list are cleared before substeps are counted.
 */
#include "RiderTestSupport.h"

#include "engine/animation/Animator.h"
#include "engine/base/Vector.h"
#include "engine/scene/Templates.h"
#include "engine/io/Resources.h"
#include "rider/IKController.h"

using namespace ridertest;
using korvan::SkateController;

namespace {

class SkateControllerLoopTest : public RiderFixture {};

TEST_F(SkateControllerLoopTest, RidesFlatRoadAtGroundSpeed)
{
    Road(-10.0f, 200.0f);
    Rider r = MakeRider({0, 0, 0});
    EXPECT_TRUE(camera.manual) << "movement hands the camera to the substeps";
    RunSeconds(2.0f);
    SkateController& c = *r.controller;
    EXPECT_TRUE(c.isGrounded());
    EXPECT_FALSE(c.isCrashed());
    EXPECT_NEAR(engine::Vector::Magnitude(c.velocity), 17.5f, 1e-4f) << "flat ground keeps the ground speed";
    EXPECT_NEAR(c.velocity.y, 0.0f, 0.05f);
    // Two seconds at 17.5 put the rider at z = 35. The tolerance is two frames of travel, because
    // time still waiting in the accumulator has not moved the rider yet.
    EXPECT_NEAR(r.root->transform()->position().z, 17.5f * 2.0f, 17.5f * FRAME * 2.0f);
    EXPECT_NEAR(r.root->transform()->position().y, TRUCK_HEIGHT, 1e-3f);
    EXPECT_NEAR(korvan::GameData::travelledTime, 2.0f, 1e-3f);
    // A ghost riding beside the player does not add its frames to the run's time.
    Rider ghost = MakeRider({4, 0, 0}, true, "Ghost");
    ghost.board->ghost = true;
    RunSeconds(1.0f);
    // Both riders ran for this second, so a ghost that counted would have brought the total to 4
    // instead of 3.
    EXPECT_NEAR(korvan::GameData::travelledTime, 3.0f, 1e-3f);
}

TEST_F(SkateControllerLoopTest, SubstepsFollowTheTimeScale)
{
    Road(-10.0f, 200.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    // The carried rests are written in terms of h, so the table follows a change of the timestep,
    // but the substep counts assume a value of about 1/60 s.
    const float h = SkateController::KORVAN_PHYSICS_TIMESTEP;
    struct Case {
        const char* name;
        float frame, scale;
        size_t substeps;
        float carry;
    };
    // The frame column is game time, already scaled. For 0.04 s two substeps fit and about 0.0067
    // s waits for the next frame. The last row also shows that time beyond the tenth substep is
    // dropped: the carry is 0, so one long frame cannot cause a burst of catching up later.
    const Case cases[] = {
        {"scale 0: nothing, nothing kept", 0.0f, 0.0f, 0, 0.0f},
        {"two substeps and the rest kept", 0.04f, 1.0f, 2, 0.04f - 2.0f * h},
        {"too short for one", 0.01f, 1.0f, 0, 0.01f},
        {"3/60 s is just short of three", 3.0f / 60.0f, 1.0f, 2, 3.0f / 60.0f - 2.0f * h},
        {"a long frame runs at most ten", 1.0f, 1.0f, 10, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the rest left by the previous row would be added to this row's frame and
        // could tip it over into one more substep.
        c.timeAcc = 0.0f;
        camera.steps.clear();
        c.StepFrame(k.frame, k.scale);
        EXPECT_EQ(camera.steps.size(), k.substeps);
        EXPECT_NEAR(c.timeAcc, k.carry, 1e-6f);
    }
    // At scale 0.25 a 1/60 s real frame is one substep of 1/240 s game time.
    c.timeAcc = 0.0f;
    camera.steps.clear();
    // The substep shrinks with the scale, so slow motion keeps one substep per real frame. With a
    // fixed step this 1/240 s would only pile up in timeAcc, as the 0.01 s row does at scale 1,
    // and the picture would stutter.
    c.StepFrame(0.25f * (1.0f / 60.0f), 0.25f);
    ASSERT_EQ(camera.steps.size(), 1u);
    EXPECT_FLOAT_EQ(camera.steps[0], 1.0f / 240.0f);
}

TEST_F(SkateControllerLoopTest, CrashStopsTheLoopAtOnce)
{
    Road(-10.0f, 200.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    // Gets the rider rolling on the road before the skid is staged by hand.
    RunSeconds(0.5f);
    // A skid-out that has run its time crashes inside the next substep.
    c.velocity = {0.0f, 0.0f, 17.5f};
    c.skidStartTime = engine::Time::GameTime() - 1.0f;
    c.SetDirectionAssist(glm::vec3(1, 0, 0), this);
    // The board now points 80° away from the velocity, which still runs along z. That sideways
    // angle is what starts the skid in the StepFrame below.
    r.root->transform()->SetRotation(glm::angleAxis(glm::radians(80.0f), glm::vec3(0, 1, 0)));
    camera.steps.clear();
    c.timeAcc = 0.0f;
    // The extra 1e-4 s makes sure that three substeps fit in spite of rounding. What is left over
    // stays in timeAcc and does the same for the second call.
    c.StepFrame(3.0f * SkateController::KORVAN_PHYSICS_TIMESTEP + 1e-4f, 1.0f);
    EXPECT_TRUE(c.isSkiddingOut());
    EXPECT_FALSE(c.isCrashed()) << "the skid has only begun";
    const size_t before = camera.steps.size();
    // Backdated again now that the skid is running. The value set before the first call did not
    // lead to a crash, because no skid was under way then.
    c.skidStartTime = engine::Time::GameTime() - 1.0f;
    c.StepFrame(3.0f * SkateController::KORVAN_PHYSICS_TIMESTEP, 1.0f);
    EXPECT_TRUE(c.isCrashed());
    // Three substeps were due. An unchanged count shows that the crash skipped the camera for its
    // own substep and also ended the loop before the remaining ones.
    EXPECT_EQ(camera.steps.size(), before) << "no camera update after the crashing substep";
    const glm::vec3 at = r.root->transform()->position();
    RunSeconds(0.5f);
    EXPECT_EQ(r.root->transform()->position(), at) << "a crashed controller no longer steps";
}

TEST_F(SkateControllerLoopTest, NoSectionNoMovement)
{
    Road(-10.0f, 200.0f);
    Rider r = MakeRider({0, 0, 0});
    // Only the section is taken away. Movement stays enabled, so the rider stands still for want
    // of a section and for no other reason.
    r.rider->section = nullptr;
    const glm::vec3 at = r.root->transform()->position();
    RunSeconds(0.5f);
    EXPECT_EQ(r.root->transform()->position(), at);
    EXPECT_LT(r.controller->groundSpeed(), 0.0f) << "the section speeds were never seeded";
    // The run's player rider decides, not the controller's own.
    r.rider->section = &section;
    TestRider other;
    korvan::SkateController::runPlayerRider.Set([&] { return static_cast<korvan::ISkateRider*>(&other); });
    RunSeconds(0.5f);
    EXPECT_EQ(r.root->transform()->position(), at);
    other.section = &section;
    RunSeconds(0.5f);
    // Half a second at 17.5 would be 8.75 units, so 5 leaves room for getting under way.
    EXPECT_GT(r.root->transform()->position().z, at.z + 5.0f);
}

TEST_F(SkateControllerLoopTest, MovementOffStepsOnlyTheAnimation)
{
    Road(-10.0f, 200.0f);
    // The second argument leaves movement off, so EnableMovement below is the first call that
    // switches it on.
    Rider r = MakeRider({0, 0, 0}, false);
    int movements = 0;
    // Counts up for on and down for off, so a final 1 means that movement was switched on once
    // more than off.
    r.controller->onMovement.Subscribe([&](bool on) { movements += on ? 1 : -1; });
    const glm::vec3 at = r.root->transform()->position();
    RunSeconds(0.5f);
    EXPECT_EQ(r.root->transform()->position(), at);
    EXPECT_EQ(korvan::GameData::travelledTime, 0.0f);
    EXPECT_GT(r.controller->crouch, 0.1f) << "the pose still springs towards its grounded crouch";
    r.controller->EnableMovement(true);
    EXPECT_EQ(movements, 1);
    EXPECT_EQ(r.controller->forwardSpeed(), 1.0f) << "the start speed";
}

TEST_F(SkateControllerLoopTest, ResetRestoresTheStartState)
{
    Road(-10.0f, 200.0f);
    Rider r = MakeRider({0, 0, 0});
    SkateController& c = *r.controller;
    // Steering for a moment gives lean and velocity values other than their start values, so the
    // checks after Reset prove something.
    Steer(1.0f);
    RunSeconds(0.3f);
    c.Crash(korvan::CrashType::Hazard);
    // The crash switches the collider off. Confirming it here makes the enabled check after Reset
    // meaningful.
    ASSERT_FALSE(r.collider->enabled());
    c.Reset();
    EXPECT_TRUE(r.collider->enabled());
    EXPECT_FALSE(c.isCrashed());
    EXPECT_TRUE(c.isGrounded());
    EXPECT_EQ(c.velocity, glm::vec3(0.0f));
    EXPECT_EQ(c.leanFactor(), 0.0f);
    // A negative ground speed marks the section speeds as not seeded. The next update then takes
    // the section's values at once instead of easing from old ones.
    EXPECT_EQ(c.groundSpeed(), -1.0f);
    EXPECT_EQ(c.jumpStart, -1.0f);
    EXPECT_EQ(c.airTrickIter, 0);
    EXPECT_EQ(c.airTrick(), static_cast<korvan::KorvanTrick>(airTricks[0]));
    EXPECT_EQ(c.sectionForward(), glm::vec3(0, 0, 1));
}

} // namespace

namespace {

TEST_F(SkateControllerLoopTest, TemplateObjectsSetTheControllersFields)
{
    // Tricks are given as numbers that must match the KorvanTrick values, so renumbering that enum
    // breaks stored templates. railRight is left out on purpose to show that a missing slot
    // becomes None.
    const auto doc = nlohmann::ordered_json::parse(R"({
        "name": "Korvan",
        "components": [
            {"type": "SkateController", "fields": {
                "grindTricks": {"straight": 1000, "railLeft": 1001, "edgeRightRear": 1006},
                "environmentMask": 256, "hazardMask": 512, "raycastOffset": 1.5, "isGodMode": true,
                "configPath": "Korvan/Rider/SkateMovementData"}},
            {"type": "TimeScaleController", "fields": {"haltSpeed": 0.05, "minScale": 0.3}}
        ]})");
    std::string error;
    engine::GameObject* made = engine::Templates::FromJson(doc, "test", &error);
    ASSERT_NE(made, nullptr) << error;
    auto* c = made->GetComponent<SkateController>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->grindTricks.straight, korvan::KorvanTrick::GrindStraight);
    EXPECT_EQ(c->grindTricks.railLeft, korvan::KorvanTrick::GrindRailLeft);
    EXPECT_EQ(c->grindTricks.railRight, korvan::KorvanTrick::None);
    EXPECT_EQ(c->grindTricks.edgeRightRear, korvan::KorvanTrick::GrindEdgeRightRear);
    EXPECT_EQ(c->environmentMask, 256);
    EXPECT_EQ(c->hazardMask, 512);
    EXPECT_EQ(c->raycastOffset, 1.5f);
    EXPECT_TRUE(c->isGodMode);
    EXPECT_EQ(c->configPath, "Korvan/Rider/SkateMovementData");
    auto* t = made->GetComponent<korvan::TimeScaleController>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->haltSpeed, 0.05f);
    EXPECT_EQ(t->minScale, 0.3f);
    // The object was made by the template call and not by a fixture helper, so the test destroys
    // it itself.
    engine::Object::Destroy(made);
}

} // namespace

namespace {

TEST_F(SkateControllerLoopTest, PoseOperations)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    auto riderAnimation = engine::AnimatorController::Load("Korvan/Animation/Controllers/Rider");
    ASSERT_TRUE(riderAnimation);
    Road(-10.0f, 100.0f);
    // Leg solvers below the rider pose root, found and switched off when the controller wakes.
    engine::GameObject* root = engine::GameObject::Create("Korvan");
    engine::GameObject* character = engine::GameObject::Create("Character");
    character->transform()->SetParent(root->transform(), false);
    auto* animator = character->AddComponent<engine::Animator>();
    animator->SetController(riderAnimation);
    engine::GameObject* pose = engine::GameObject::Create("Korvan");
    pose->transform()->SetParent(character->transform(), false);
    engine::GameObject* legs = engine::GameObject::Create("Legs");
    legs->transform()->SetParent(pose->transform(), false);
    auto* left = legs->AddComponent<korvan::IKController>();
    auto* right = legs->AddComponent<korvan::IKController>();
    root->AddComponent<engine::CharacterController>();
    // Added last: waking happens inside AddComponent, and it looks for the animator and the leg
    // solvers at that moment. Solvers added afterwards would be missing from ikControllers.
    auto* c = root->AddComponent<SkateController>();
    ASSERT_EQ(c->ikControllers.size(), 2u);
    EXPECT_FALSE(left->enabled());
    EXPECT_FALSE(right->enabled());
    EXPECT_FALSE(animator->enabled()) << "stepped by hand only";
    engine::Transform* l = engine::GameObject::Create("L")->transform();
    engine::Transform* r = engine::GameObject::Create("R")->transform();
    // Targets are handed out in the order the solvers were found: the first gets the left target,
    // the second the right. Swapping the two AddComponent calls above would cross the legs.
    c->SetIKTargets(l, r);
    EXPECT_EQ(left->target, l);
    EXPECT_EQ(right->target, r);

    c->SetAnimation(korvan::RiderAnimation::Magnet, true);
    EXPECT_TRUE(animator->GetBool("Magnet"));
    c->SetAnimation(korvan::RiderAnimation::None, true); // nothing to set

    auto clip = std::make_shared<engine::AnimationClip>();
    c->SetAnimationClip("Idle", nullptr);
    EXPECT_EQ(animator->overrideController(), nullptr) << "no clip, no override";
    c->SetAnimationClip("Idle", clip);
    auto overrides = animator->overrideController();
    ASSERT_NE(overrides, nullptr);
    EXPECT_EQ(overrides->Get("Idle"), clip);
    // The version shows whether an override was written again. Comparing it together with the
    // pointer catches both a second wrapper and a needless rewrite of the same clip.
    const uint64_t version = overrides->version();
    c->SetAnimationClip("Idle", clip);
    EXPECT_EQ(animator->overrideController(), overrides) << "wrapped once";
    EXPECT_EQ(overrides->version(), version) << "the same clip changes nothing";

    // Looked up before and after the first call, so that a node left by something else cannot be
    // mistaken for one DrawDebug made while the flag is off.
    EXPECT_EQ(engine::GameObject::Find("Skate Node"), nullptr);
    c->DrawDebug();
    EXPECT_EQ(engine::GameObject::Find("Skate Node"), nullptr);
    c->generateDebugNodes = true;
    c->DrawDebug();
    EXPECT_NE(engine::GameObject::Find("Skate Node"), nullptr);
}

} // namespace
