#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "core/SessionTally.h"
#include "course/WorldSection.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateInfo.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Spline.h"
#include "rider/SkateController.h"
#include "world/CrowdController.h"
#include "world/PedestrianAttachment.h"
#include "world/PedestrianController.h"
#include "world/PowerupResize.h"
#include "world/Resizable.h"

using korvan::CrowdController;
using korvan::PedestrianController;
using State = korvan::PedestrianController::PedestrianState;

namespace {

constexpr int GROUND = 16;
constexpr int HITTER = 21; // the rider body's layer in the game's table

class PedestrianTest : public worldtest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        PedestrianController::ResetStatics();
        PedestrianController::riderLayer = HITTER;
        korvan::SessionTally::Clear();
        // The ground the walkers keep to.
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->SetLayer(GROUND);
        ground->transform()->SetPosition({0.0f, -0.5f, 50.0f});
        ground->AddComponent<engine::BoxCollider>()->SetSize({60.0f, 1.0f, 200.0f});
        // The player, with a board controller (switched off: the test moves it).
        engine::GameObject* go = engine::GameObject::Create("Player");
        go->SetActive(false);
        go->SetLayer(worldtest::KORVAN);
        controller = go->AddComponent<korvan::SkateController>();
        controller->environmentMask = 1 << GROUND;
        controller->SetEnabled(false);
        player = go->AddComponent<korvan::Korvan>();
        go->SetActive(true);
    }

    void TearDown() override
    {
        PedestrianController::ResetStatics();
        WorldFixture::TearDown();
    }

    void PlaceRider(const glm::vec3& p) { player->transform()->SetPosition(p); }

    // A section holding a crowd on a straight path along z at x = 8, and
    // `count` pedestrians below the crowd (generated with the section).
    std::vector<PedestrianController*> MakeCrowd(int count, std::vector<glm::vec3> points = {{8, 0, 0}, {8, 0, 40}},
                                                 bool hostile = false)
    {
        engine::GameObject* sectionObject = engine::GameObject::Create("Section");
        sectionObject->SetActive(false);
        section = sectionObject->AddComponent<korvan::WorldSection>();
        engine::GameObject* crowdObject = engine::GameObject::Create("Crowd", sectionObject->transform());
        engine::GameObject* pathObject = engine::GameObject::Create("Path", crowdObject->transform());
        auto* spline = pathObject->AddComponent<engine::Spline>();
        spline->SetInterpolation(engine::SplineInterpolation::Linear);
        spline->SetPoints(std::move(points));
        crowd = crowdObject->AddComponent<CrowdController>();
        crowd->path = engine::Ref<engine::Spline>(spline);
        crowd->randomiseDirection = false;
        std::vector<PedestrianController*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(MakePedestrian(crowdObject->transform(), hostile));
        sectionObject->SetActive(true);
        section->Generate(7);
        return out;
    }

    PedestrianController* MakePedestrian(engine::Transform* parent, bool hostile)
    {
        engine::GameObject* go = engine::GameObject::Create("Pedestrian", parent);
        go->SetLayer(11);
        go->transform()->SetLocalPosition({8.0f, 0.0f, 0.0f});
        go->AddComponent<engine::Rigidbody>()->SetKinematic(true);
        auto* capsule = go->AddComponent<engine::CapsuleCollider>();
        capsule->SetTrigger(true);
        capsule->SetHeight(1.8f);
        capsule->SetCenter({0.0f, 0.9f, 0.0f});
        for (const char* limb : {"Pelvis", "MiddleSpine"}) {
            engine::GameObject* l = engine::GameObject::Create(limb, go->transform());
            l->transform()->SetLocalPosition({0.0f, std::string(limb) == "Pelvis" ? 0.95f : 1.25f, 0.0f});
            l->AddComponent<engine::Rigidbody>()->SetKinematic(true);
            l->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 0.3f, 0.2f});
        }
        engine::GameObject::Create("Head", go->transform()->Find("MiddleSpine"))
            ->transform()
            ->SetLocalPosition({0.0f, 0.35f, 0.0f});
        auto* p = go->AddComponent<PedestrianController>();
        p->hazardLayers = engine::LayerMask(1 << HITTER);
        p->isHostile = hostile;
        return p;
    }

    void Crash(bool crashed) { controller->SetCrashed(crashed); }

    korvan::SkateController* controller = nullptr;
    korvan::WorldSection* section = nullptr;
    CrowdController* crowd = nullptr;
};

TEST_F(PedestrianTest, GenerationRegistersWithTheCrowdAndStartsOnThePath)
{
    PlaceRider({0.0f, 0.0f, -5.0f});
    auto peds = MakeCrowd(3);
    ASSERT_EQ(crowd->GetPedestrians().size(), 3u);
    for (PedestrianController* p : peds) {
        EXPECT_EQ(p->state, State::Load);
        // Lifted out of the section into the scene.
        EXPECT_EQ(p->transform()->parent(), nullptr);
    }
    Step(2);
    for (PedestrianController* p : peds)
        EXPECT_EQ(p->state, State::Pathing);
    // Spread along the path from its start: 40 × √(k / 4) from the first node.
    const float expected[] = {0.0f, 20.0f, 28.2843f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(PedestrianController::InterpolatedPathPosition({{8, 0, 0}, {8, 0, 40}}, k / 4.0f).z, expected[k],
                    1e-3f);
    // Section teardown hands them back (no prop pool here: switched off).
    section->TearDown();
    for (PedestrianController* p : peds)
        EXPECT_FALSE(p->gameObject()->activeSelf());
}

// What the rider does, and the state a pedestrian ends up in (it faces +z
// from (8, 0, 0)).
TEST_F(PedestrianTest, StateChangesByWhatTheRiderDoes)
{
    struct Case {
        const char* what;
        glm::vec3 rider;
        bool crashed;
        std::vector<State> expected;
    };
    const std::vector<Case> cases = {
        {"far away", {30, 1, 10}, false, {State::Pathing}},
        {"passing close in front", {6, 1, 8}, false, {State::Shocked}},
        {"passing close behind", {6, 1, -8}, false, {State::Pathing}},
        {"crashed 8 units away", {8, 1, 8}, true, {State::Concerned, State::Laughing}},
        {"crashed 30 units away in view", {38, 1, 0}, true, {State::Crowding}},
        {"crashed 70 units away", {78, 1, 0}, true, {State::Concerned, State::Laughing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceRider({0, 0, -100});
        PedestrianController* p = MakeCrowd(1)[0];
        Step(2);
        ASSERT_EQ(p->state, State::Pathing);
        PlaceRider(c.rider);
        if (c.crashed)
            Crash(true);
        Step();
        bool matched = false;
        for (State s : c.expected)
            matched = matched || p->state == s;
        EXPECT_TRUE(matched) << "state " << static_cast<int>(p->state);
        Crash(false);
        engine::Object::Destroy(section->gameObject());
        engine::Object::Destroy(p->gameObject());
        Step();
    }
}

TEST_F(PedestrianTest, ShockPopsBackOnWalkAndLoadForgetsTheStack)
{
    PlaceRider({0, 0, -100});
    PedestrianController* p = MakeCrowd(1)[0];
    Step(2);
    PlaceRider({6, 1, 8});
    Step();
    ASSERT_EQ(p->state, State::Shocked);
    ASSERT_EQ(p->stateStack.size(), 1u);
    engine::AnimatorStateInfo walk;
    walk.stateIndex = 0;
    walk.name = PedestrianController::ANIMATION_STATE_WALK;
    walk.nameHash = engine::AnimatorController::Hash(walk.name);
    p->OnAnimationStateEnter(walk, 0);
    EXPECT_EQ(p->state, State::Pathing);
    EXPECT_TRUE(p->stateStack.empty());

    // A shock cut short by a crash leaves its saved state behind; a revive
    // (the crash cleared) puts the pedestrian into Load, which must not
    // resume it later.
    p->PushState(State::Shocked);
    Crash(true);
    EXPECT_EQ(p->state, State::Crowding);
    Crash(false);
    EXPECT_EQ(p->state, State::Load);
    EXPECT_TRUE(p->stateStack.empty());
    p->TryPopState();
    EXPECT_EQ(p->state, State::Load);
}

TEST_F(PedestrianTest, HitCollapsesOnceAndTheCrashClearedStandsItUp)
{
    PlaceRider({0, 1, -5});
    PedestrianController* p = MakeCrowd(1)[0];
    Step(2);
    int hits = 0;
    p->onHit.Subscribe([&] { ++hits; });
    engine::GameObject* board = engine::GameObject::Create("Limb");
    board->SetLayer(HITTER);
    board->AddComponent<engine::Rigidbody>();
    auto* box = board->AddComponent<engine::BoxCollider>();
    controller->velocity = {0.0f, 0.0f, 12.0f};
    // Two bodies in one frame: the first collapses it, the second finds it hit.
    p->OnTriggerEnter(*box);
    p->OnTriggerEnter(*box);
    EXPECT_EQ(p->state, State::Hit);
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(p->pelvis()->isKinematic());
    EXPECT_EQ(korvan::SessionTally::Count("pedestrians-hit"), 1);
    // A collider on a layer it does not fear, or without a body, is ignored.
    Crash(true);
    Crash(false);
    ASSERT_EQ(p->state, State::Load);
    EXPECT_TRUE(p->pelvis()->isKinematic());
    engine::GameObject* other = engine::GameObject::Create("Other");
    other->SetLayer(GROUND);
    p->OnTriggerEnter(*other->AddComponent<engine::BoxCollider>());
    EXPECT_EQ(p->state, State::Load);
    // The push powerup's knock-down.
    p->Repelled();
    EXPECT_EQ(p->state, State::Hit);
}

TEST_F(PedestrianTest, HostileSeesTheRiderInViewAndChases)
{
    PlaceRider({0, 0, -100});
    PedestrianController* p = MakeCrowd(1, {{8, 0, 0}, {8, 0, 40}}, true)[0];
    Step(2);
    ASSERT_EQ(p->state, State::Pathing);
    // Behind it (outside about 101.5 degrees of its forward), within range: not seen.
    PlaceRider({8, 1, -12});
    Step();
    EXPECT_EQ(p->state, State::Pathing);
    PlaceRider({8, 1, 12});
    Step();
    EXPECT_EQ(p->state, State::Attack);
    // An attacker keeps at it; one that chases runs for the rider and gives
    // up once it loses sight of it.
    Step();
    EXPECT_EQ(p->state, State::Attack);
    p->chaseTarget = true;
    p->ChangeState(State::Pathing);
    Step();
    EXPECT_EQ(p->state, State::Chasing);
    EXPECT_EQ(p->targetPoint, glm::vec3(8, 1, 12));
    PlaceRider({8, 1, -17});
    Step();
    EXPECT_EQ(p->state, State::Pathing);
    // Without the need for a line of sight it notices behind it too.
    p->chaseTarget = false;
    p->requireLineOfSight = false;
    PlaceRider({8, 1, -12});
    Step();
    EXPECT_EQ(p->state, State::Attack);
}

TEST_F(PedestrianTest, CrowdWindowSwitchesMembersByTheRidersDistance)
{
    PlaceRider({0, 0, -100});
    auto peds = MakeCrowd(2);
    Step(3);
    PedestrianController* p = peds[0];
    const float z = p->transform()->Find("MiddleSpine")->position().z;
    // 19 units behind the rider (the rider 19 ahead of it): active.
    PlaceRider({0, 0, z + 19.0f});
    Step();
    EXPECT_TRUE(p->gameObject()->activeSelf());
    // 20 units behind: off (its path is set up already).
    PlaceRider({0, 0, z + 20.5f});
    Step();
    EXPECT_FALSE(p->gameObject()->activeSelf());
    // 59 units ahead: on again, back through Load.
    PlaceRider({0, 0, z - 59.0f});
    Step();
    EXPECT_TRUE(p->gameObject()->activeSelf());
    PlaceRider({0, 0, z - 61.0f});
    Step();
    EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(PedestrianTest, MembersKeepApartAndToTheRightOfThePath)
{
    PlaceRider({0, 1, -5});
    auto peds = MakeCrowd(2, {{8, 0, 0}, {8, 0, 10}});
    Step(2);
    // Side by side, 1 unit apart: each steers away from the other.
    peds[0]->transform()->SetPosition({8.0f, 0.0f, 5.0f});
    peds[1]->transform()->SetPosition({9.0f, 0.0f, 5.0f});
    peds[0]->TurnToDirection({0, 0, 1});
    peds[0]->Steer({0, 0, 1});
    const glm::vec3 away = peds[0]->targetRotation * glm::vec3(0, 0, 1);
    EXPECT_LT(away.x, -0.3f);
    // Walking the two-node path: at its far end it turns about, and each
    // way it keeps 1.2 to its right of the line.
    peds[1]->transform()->SetPosition({20.0f, 0.0f, 50.0f});
    PedestrianController* w = peds[0];
    w->isInitPath = false;
    float minX = 100.0f, maxX = -100.0f;
    bool turned = false;
    for (int i = 0; i < 64 * 30 && !turned; ++i) {
        Step();
        if (w->transform()->position().z > 5.0f) {
            minX = std::min(minX, w->destinationNode.x);
            maxX = std::max(maxX, w->destinationNode.x);
        }
        turned = minX < 7.5f && maxX > 8.5f;
    }
    EXPECT_TRUE(turned);
    EXPECT_NEAR(maxX, 9.2f, 1e-3f);
    EXPECT_NEAR(minX, 6.8f, 1e-3f);
}

TEST(PedestrianPathTest, CoincidentPointsGiveNoPath)
{
    const std::vector<glm::vec3> same = {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}};
    EXPECT_EQ(PedestrianController::NextNodeForTF(same, 0.25f, true), -1);
    const glm::vec3 p = PedestrianController::InterpolatedPathPosition(same, 0.25f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // A crowd of four on a two-node path of 10: 0, 4.47, 6.32 and 7.75 along.
    const std::vector<glm::vec3> line = {{0, 0, 0}, {0, 0, 10}};
    const float expected[] = {0.0f, 4.4721f, 6.3246f, 7.7460f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(PedestrianController::InterpolatedPathPosition(line, k / 5.0f).z, expected[k], 1e-3f);
    EXPECT_EQ(PedestrianController::NextNodeForTF(line, 0.5f, false), 0);
    const std::vector<glm::vec3> three = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};
    EXPECT_EQ(PedestrianController::NextNodeForTF(three, 0.25f, true), 1);
    EXPECT_EQ(PedestrianController::NextNodeForTF(three, 0.75f, false), 1);
    EXPECT_EQ(PedestrianController::ClosestPointOnLine({0, 0, 0}, {0, 0, 10}, {3, 0, 12}), glm::vec3(0, 0, 10));
    EXPECT_EQ(PedestrianController::ClosestPointOnLine({0, 0, 0}, {0, 0, 10}, {3, 0, 4}), glm::vec3(0, 0, 4));
}

TEST_F(PedestrianTest, ACrowdOnACoincidentPathKeepsItsSpot)
{
    PlaceRider({0, 1, -5});
    PedestrianController* p = MakeCrowd(1, {{8, 0, 5}, {8, 0, 5}, {8, 0, 5}})[0];
    Step(10);
    EXPECT_EQ(p->state, State::Pathing);
    EXPECT_TRUE(p->path.empty());
    const glm::vec3 at = p->transform()->position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z));
    EXPECT_NEAR(at.z, 0.0f, 0.8f);
}

} // namespace

namespace {

TEST_F(PedestrianTest, ACarriedBagDropsWhenStartledAndComesBackWithTheReset)
{
    PlaceRider({0, 1, -5});
    engine::GameObject* sectionObject = engine::GameObject::Create("Section");
    sectionObject->SetActive(false);
    section = sectionObject->AddComponent<korvan::WorldSection>();
    engine::GameObject* crowdObject = engine::GameObject::Create("Crowd", sectionObject->transform());
    crowd = crowdObject->AddComponent<CrowdController>();
    PedestrianController* p = MakePedestrian(crowdObject->transform(), false);
    engine::Transform* hand = p->transform()->Find("MiddleSpine");
    engine::GameObject* bag = engine::GameObject::Create("Bag", hand);
    bag->transform()->SetLocalPosition({0.2f, -0.3f, 0.0f});
    bag->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    bag->AddComponent<engine::BoxCollider>();
    auto* item = bag->AddComponent<korvan::PedestrianAttachment>();
    item->pedestrian = engine::Ref<PedestrianController>(p);
    sectionObject->SetActive(true);
    section->Generate(3);
    Step(2);
    ASSERT_EQ(p->state, State::Pathing);
    EXPECT_TRUE(item->bAttached);
    // Startled: the bag falls free of the hand.
    PlaceRider({8, 1, 8});
    Step();
    ASSERT_EQ(p->state, State::Shocked);
    EXPECT_FALSE(item->bAttached);
    EXPECT_EQ(bag->transform()->parent(), nullptr);
    EXPECT_FALSE(bag->GetComponent<engine::Rigidbody>()->isKinematic());
    // Put back (the crash cleared): in the hand again, held still.
    Crash(true);
    Crash(false);
    EXPECT_TRUE(item->bAttached);
    EXPECT_EQ(bag->transform()->parent(), hand);
    EXPECT_TRUE(bag->GetComponent<engine::Rigidbody>()->isKinematic());
    EXPECT_NEAR(bag->transform()->localPosition().x, 0.2f, 1e-5f);
}

} // namespace

namespace {

TEST_F(PedestrianTest, TheShrinkTakesAStandingPedestrianOutOfCollisionsAndAThrownOneIsLeftAlone)
{
    PlaceRider({0, 1, -5});
    auto peds = MakeCrowd(2);
    for (PedestrianController* p : peds) {
        p->gameObject()->AddComponent<korvan::Resizable>();
    }
    // The resizable came after the pedestrian's set-up: bind it as the template does.
    for (PedestrianController* p : peds) {
        auto* r = p->GetComponent<korvan::Resizable>();
        r->pelvis = p->pelvis();
        r->onShrinkStarted.Subscribe([p] { p->DisableCollision(); });
    }
    Step(2);
    engine::GameObject* volume = engine::GameObject::Create("Shrink");
    volume->SetLayer(worldtest::RESIZE);
    volume->AddComponent<korvan::PowerupResize>();
    auto* trigger = volume->AddComponent<engine::SphereCollider>();
    trigger->SetTrigger(true);
    peds[1]->Hit(glm::vec3(0.0f), false);
    for (PedestrianController* p : peds)
        p->GetComponent<korvan::Resizable>()->OnTriggerEnter(*trigger);
    Step(2);
    EXPECT_TRUE(peds[0]->GetComponent<korvan::Resizable>()->isScaled);
    EXPECT_FALSE(peds[0]->GetComponent<engine::CapsuleCollider>()->enabled());
    EXPECT_FALSE(peds[1]->GetComponent<korvan::Resizable>()->isScaled);
}

} // namespace
