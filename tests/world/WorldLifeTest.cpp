/*
 * Exercises small world behaviours one by one: path walkers, props that can be knocked over,
 * breakable piles, the cap on detailed bodies, crows, blob shadows, bobbing movers and colour
 * strips. The fixtures stack: WorldLifeTest adds resets and path helpers to the running engine,
 * and DestructibleTest and CrowTest add builders for their own props. Builders such as Walker and
 * MakeBoxes create an object switched off, fill it in and then switch it on, so its components
 * wake with their final settings. Tests either call a component's method directly, with a time or
 * a collider they choose, or let Step run whole frames of 1/64 s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "WorldFixture.h"
#include "core/ObjectPool.h"
#include "core/Layers.h"
#include "core/SessionTally.h"
#include "engine/base/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Spline.h"
#include "rider/SkateController.h"
#include "world/Crow.h"
#include "world/CrowSpawner.h"
#include "world/CrowTrigger.h"
#include "world/Destructible.h"
#include "world/DestructiblePart.h"
#include "world/FXManager.h"
#include "world/InstanceLimit.h"
#include "world/MeshShadow.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Image.h"
#include "rider/ColorGraphicGroup.h"
#include "rider/GlueHack.h"
#include "rider/MeshGradient.h"
#include "rider/OscillatingMover.h"
#include "world/PathWalker.h"
#include "world/SectionRigidBody.h"
#include "world/WorldLife.h"

using korvan::PathWalker;

namespace {

// Resets what the base fixture's ResetStatics leaves out. WorldLife is reset at both ends of a
// test; the session tally is cleared at the start only, so counts begin at zero for each test.
class WorldLifeTest : public worldtest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        korvan::WorldLife::ResetStatics();
        korvan::SessionTally::Clear();
    }
    void TearDown() override
    {
        // Done before the base shuts the engine down, while the scene's objects still exist.
        korvan::WorldLife::ResetStatics();
        WorldFixture::TearDown();
    }

    // A straight path from the origin along +z. With linear interpolation between two points,
    // distance along the path equals z, so a walker's pathDistance can be compared directly with
    // its position.
    engine::Spline* Line(float length)
    {
        auto* s = engine::GameObject::Create("Path")->AddComponent<engine::Spline>();
        s->SetInterpolation(engine::SplineInterpolation::Linear);
        s->SetPoints({{0, 0, 0}, {0, 0, length}});
        return s;
    }

    // A walker at 4 units a second. Enabling is what starts it, so path, mode and speed are set
    // while the object is off.
    PathWalker* Walker(engine::Spline* path, PathWalker::MoveType type, glm::vec3 start = {0, 0, 0})
    {
        engine::GameObject* go = engine::GameObject::Create("Walker");
        go->SetActive(false);
        go->transform()->SetPosition(start);
        auto* w = go->AddComponent<PathWalker>();
        w->path = engine::Ref<engine::Spline>(path);
        w->moveType = type;
        w->speed = 4.0f;
        go->SetActive(true);
        return w;
    }
};

// Three walkers share one path and cover the same 12 units; only what happens at the 10-unit end
// differs. The loop goes on from the start (12 - 10 = 2), the ping-pong walks back (10 - 2 = 8)
// and the single run is held at 10.
TEST_F(WorldLifeTest, WalkerLoopPingPongAndOnce)
{
    engine::Spline* path = Line(10.0f);
    PathWalker* loop = Walker(path, PathWalker::MoveType::Loop);
    PathWalker* ping = Walker(path, PathWalker::MoveType::PingPong);
    PathWalker* once = Walker(path, PathWalker::MoveType::Once);
    // 3 s at 4 units a second along a 10-unit path, in steps of 1/64 s.
    std::vector<float> pingDistances;
    // StepPath is called by hand and no engine frame runs in between, so the walkers get exactly
    // 192 × 1/64 = 3 s.
    for (int i = 0; i < 192; ++i) {
        for (PathWalker* w : {loop, ping, once})
            w->StepPath(worldtest::FRAME);
        // Kept for every step because the final distance does not show where the walker turned;
        // the highest value has to be the full path length.
        pingDistances.push_back(ping->pathDistance);
    }
    // Loop: back to the start after the end, now 2 units along again.
    EXPECT_NEAR(loop->pathDistance, 2.0f, 0.1f);
    // Still forward: the loop jumps from the end to the start instead of walking back.
    EXPECT_TRUE(loop->isForward);
    // Ping-pong: reached the end, turned and came back 2 units.
    EXPECT_NEAR(ping->pathDistance, 8.0f, 0.1f);
    EXPECT_FALSE(ping->isForward);
    EXPECT_NEAR(*std::max_element(pingDistances.begin(), pingDistances.end()), 10.0f, 1e-4f);
    // Once: stays at the end, still playing, and will not restart on enable.
    EXPECT_FLOAT_EQ(once->pathDistance, 10.0f);
    EXPECT_TRUE(once->isPlaying);
    // Reaching the end clears this flag and leaves isPlaying set, so the stop shows only once the
    // object has been switched off and on again.
    EXPECT_FALSE(once->playOnEnable);
    once->gameObject()->SetActive(false);
    once->gameObject()->SetActive(true);
    EXPECT_FALSE(once->isPlaying);
    // The walker's object follows the path with at most a unit of wander.
    EXPECT_LE(std::abs(loop->transform()->position().x), 1.0f + 1e-4f);
    // The path runs along z, so z follows pathDistance while the wander is allowed for in x.
    EXPECT_NEAR(loop->transform()->position().z, 2.0f, 0.1f);
}

// The walker starts 2 units beside a path that runs along z. That gap is kept as its offset, so it
// moves parallel to the path at x = 2, give or take a unit of wander, and does not snap onto the
// line.
TEST_F(WorldLifeTest, WalkerKeepsItsOffsetAndStopsWhenItsCarrierIsKnockedLoose)
{
    engine::Spline* path = Line(20.0f);
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->SetActive(false);
    crate->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    auto* body = crate->AddComponent<korvan::SectionRigidBody>();
    // The walker's only link to the crate is being its child: nothing hands it the crate's body,
    // yet the body's OnTipOver has to stop it.
    engine::GameObject* go = engine::GameObject::Create("Walker", crate->transform());
    go->transform()->SetPosition({2.0f, 0.0f, 0.0f});
    auto* w = go->AddComponent<PathWalker>();
    w->path = engine::Ref<engine::Spline>(path);
    crate->SetActive(true);
    for (int i = 0; i < 64; ++i)
        w->StepPath(worldtest::FRAME);
    EXPECT_NEAR(w->offset.x, 2.0f, 1e-4f);
    EXPECT_NEAR(go->transform()->position().x, 2.0f, 1.0f + 1e-4f);
    EXPECT_TRUE(w->isPlaying);
    // Raised by hand, so the test covers the walker's reaction and not the tilt detection, which
    // the next test checks.
    body->OnTipOver.Invoke();
    EXPECT_FALSE(w->isPlaying);
}

// Follows one bin through its life: ignored touch, waking touch, tilt, and reset when switched
// off. Collided is given the layer of the toucher directly, so no real contact is needed.
TEST_F(WorldLifeTest, SectionBodyWakesOnARealTouchAndTipsOnce)
{
    engine::GameObject* go = engine::GameObject::Create("Bin");
    go->SetActive(false);
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->SetKinematic(true);
    // Without gravity the bin does not start to fall once it turns dynamic, so its tilt stays what
    // the test sets.
    rb->SetUseGravity(false);
    auto* body = go->AddComponent<korvan::SectionRigidBody>();
    body->nonKinematicOnCollision = true;
    engine::GameObject* lid = engine::GameObject::Create("Lid", go->transform());
    body->disableOnTip.emplace_back(lid);
    go->SetActive(true);
    int woken = 0, tipped = 0;
    body->OnKinmaticCollision.Subscribe([&] { ++woken; });
    body->OnTipOver.Subscribe([&] { ++tipped; });
    // Static scenery never wakes it.
    body->Collided(korvan::Layers::ENVIRONMENT);
    EXPECT_TRUE(rb->isKinematic());
    // An ignored touch must not mark the bin as hit, or the board's touch after it would no longer
    // count as the first.
    EXPECT_FALSE(body->hasCollided);
    // The board's touch does: dynamic, decorations off, watches running.
    body->Collided(korvan::Layers::BOARD);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_EQ(woken, 1);
    // Objects in disableOnTip go off with the waking touch already, before the bin has tilted at
    // all.
    EXPECT_FALSE(lid->activeSelf());
    // Tipped 20 degrees: upright still; 30 degrees: over, once.
    go->transform()->SetRotation(engine::Quaternion::Euler(20.0f, 0.0f, 0.0f));
    rb->SetVelocity({0.0f, 0.0f, 1.0f});
    Step();
    EXPECT_EQ(tipped, 0);
    go->transform()->SetRotation(engine::Quaternion::Euler(30.0f, 0.0f, 0.0f));
    // Three frames at the same 30 degrees: a count of one shows that the event fires on going over
    // and not on each frame spent lying down. The limit lies somewhere between 20 and 30 degrees.
    Step(3);
    EXPECT_EQ(tipped, 1);
    // Its section recycled: back to where and how it was.
    go->SetActive(false);
    // Switching the object off is the reset itself: the body is kinematic again at once, with no
    // frame in between.
    EXPECT_TRUE(rb->isKinematic());
    // The bin was created unrotated, so identity is its starting pose.
    EXPECT_NEAR(engine::Quaternion::Angle(go->transform()->localRotation(), engine::Quaternion::Identity()), 0.0f, 1e-3f);
}

class DestructibleTest : public WorldLifeTest {
protected:
    // A pile of two parts that differ on purpose: the first is a cube of width 1 with 9 particles,
    // the second a sphere of width 2 with 10. The test can then tell from the particle systems
    // that each part used its own settings.
    korvan::Destructible* MakeBoxes(bool solid, const glm::vec3& at = {0, 0, 0})
    {
        engine::GameObject* go = engine::GameObject::Create("Boxes");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* d = go->AddComponent<korvan::Destructible>();
        d->solid = solid;
        for (int k = 0; k < 2; ++k) {
            engine::GameObject* part = engine::GameObject::Create("Part", go->transform());
            part->transform()->SetLocalScale({1.0f + k, 1.0f, 0.5f});
            auto* p = part->AddComponent<korvan::DestructiblePart>();
            p->fx = "DebrisBurst";
            p->emissionCount = 9 + k;
            p->tint = engine::Color{1.0f, 0.0f, 0.0f, 1.0f};
            p->shape = k == 0 ? korvan::DestructiblePart::Shape::Cube : korvan::DestructiblePart::Shape::Sphere;
        }
        // Switched on last, when both parts exist and are filled in.
        go->SetActive(true);
        return d;
    }
    // A collider to pass straight to OnTriggerEnter. The layer is looked up by name, so that name
    // must have been registered first. `velocity` has an effect only together with `withBody`.
    engine::Collider* Toucher(const char* layerName, bool withBody, const glm::vec3& velocity = {})
    {
        engine::GameObject* go = engine::GameObject::Create(layerName);
        go->SetLayer(engine::LayerMask::NameToLayer(layerName));
        if (withBody) {
            auto* rb = go->AddComponent<engine::Rigidbody>();
            rb->SetUseGravity(false);
            rb->SetVelocity(velocity);
        }
        return go->AddComponent<engine::BoxCollider>();
    }
};

// OnTriggerEnter is called directly, so the outcome depends on the toucher's layer and body and
// not on whether shapes overlap in the scene.
TEST_F(DestructibleTest, BurstsIntoItsPartsAndOnlyTheShieldBreaksASolidOne)
{
    // Toucher finds layers by these names, so they are set before its first call; the base fixture
    // has already named "Korvan".
    engine::LayerMask::SetLayerName(28, "PowerupShield");
    engine::LayerMask::SetLayerName(21, "Rider");
    engine::LayerMask::SetLayerName(22, "Pedestrian");
    engine::LayerMask::SetLayerName(23, "Vehicle");
    korvan::FXManager* fx = engine::GameObject::Create("FX")->AddComponent<korvan::FXManager>();
    // The manager may already know this effect, so it is added only when missing. Four systems are
    // enough for the two piles of two parts that burst below.
    if (!fx->effectLookup.count("DebrisBurst")) {
        korvan::ParticleFX asset;
        asset.name = "DebrisBurst";
        asset.effectTemplate = "Korvan/ParticleFX/Templates/DebrisBurst";
        asset.poolSize = 4;
        asset.typeID = 20;
        fx->AddEffect(asset);
    }
    // Checked before the lookup below, because operator[] on a map would insert an empty entry for
    // a missing name.
    ASSERT_EQ(fx->effectLookup.count("DebrisBurst"), 1u);
    // A reference to the live pool, so the loops below see the systems as they are at that moment.
    const std::vector<engine::ParticleSystem*>& ring = fx->effectLookup["DebrisBurst"]->pool;
    MakeRider("Player");
    Step();
    korvan::Destructible* solid = MakeBoxes(true);
    Step();
    // The rider's capsule leaves a solid pile standing; the shield breaks it.
    solid->OnTriggerEnter(*Toucher("Korvan", false));
    EXPECT_FALSE(solid->destroyed());
    solid->OnTriggerEnter(*Toucher("PowerupShield", false));
    EXPECT_TRUE(solid->destroyed());
    // Two touches but a count of one: the refused touch is not tallied.
    EXPECT_EQ(korvan::SessionTally::Count("destructibles"), 1);

    // A cardboard pile: a ragdoll limb without a body breaks it with no force;
    // each part bursts, tinted, shaped and counted as set.
    korvan::Destructible* soft = MakeBoxes(false, {0, 0, 10});
    Step();
    // The solid pile's bursts may still be playing, so they are counted first and subtracted
    // later. The difference of 2 is one burst for each part of the soft pile.
    int bursts = 0;
    for (auto* ps : ring)
        bursts += ps->isPlaying() ? 1 : 0;
    soft->OnTriggerEnter(*Toucher("Rider", false));
    EXPECT_TRUE(soft->destroyed());
    int after = 0;
    bool sphere = false, shell = false;
    for (auto* ps : ring) {
        if (!ps->isPlaying())
            continue;
        ++after;
        // Holds for every playing system, including those left from the first pile, since both
        // piles are tinted red.
        EXPECT_EQ(ps->main.startColor, (engine::Color{1.0f, 0.0f, 0.0f, 1.0f}));
        sphere = sphere || ps->shape.shapeType == engine::ParticleSystemShapeType::Sphere;
        // The part set to Cube emits from a box shell; the other part emits from a sphere.
        shell = shell || ps->shape.shapeType == engine::ParticleSystemShapeType::BoxShell;
        ASSERT_FALSE(ps->emission.bursts.empty());
        // The smaller of the two parts' counts, 9 and 10, so the check suits either part.
        EXPECT_GE(ps->emission.bursts[0].minCount, 9);
    }
    EXPECT_EQ(after - bursts, 2);
    EXPECT_TRUE(sphere && shell);
    // Back with its section, whole again.
    soft->gameObject()->SetActive(true);
    EXPECT_FALSE(soft->destroyed());
}

// Twelve props stand in a row ahead of the rider, at z 5, 10 and so on up to 60, and compete for
// ten detailed places.
TEST_F(WorldLifeTest, InstanceLimitShowsTenDetailedBodiesAhead)
{
    MakeRider("Player", {0, 0, 0});
    std::vector<korvan::InstanceLimit*> props;
    for (int k = 0; k < 12; ++k) {
        engine::GameObject* go = engine::GameObject::Create("Prop");
        go->SetActive(false);
        go->transform()->SetPosition({0.0f, 0.0f, 5.0f + 5.0f * k});
        engine::GameObject* bodyObject = engine::GameObject::Create("Body", go->transform());
        engine::GameObject::Create("Mesh", bodyObject->transform());
        engine::GameObject::Create("LOD", bodyObject->transform());
        props.push_back(go->AddComponent<korvan::InstanceLimit>());
        go->SetActive(true);
    }
    // Counts detailed props ahead of the rider only. A place still held by a prop already passed
    // lowers this number but not InstanceLimit::count, so the two are checked side by side.
    auto detailed = [&] {
        int n = 0;
        for (auto* p : props)
            n += p->isHighQuality() && p->transform()->position().z > player->transform()->position().z ? 1 : 0;
        return n;
    };
    Step(2);
    EXPECT_EQ(korvan::InstanceLimit::count, 10);
    EXPECT_EQ(detailed(), 10);
    // The farthest prop, at z 60, is the one sure to go without.
    EXPECT_FALSE(props[11]->isHighQuality());
    // The rider passes the first: a farther one takes its place within two frames.
    player->transform()->SetPosition({0.0f, 0.0f, 7.0f});
    Step(2);
    EXPECT_EQ(korvan::InstanceLimit::count, 10);
    EXPECT_EQ(detailed(), 10);
    EXPECT_TRUE(props[10]->shown);
    // Switched off, a shown one gives its place back.
    props[5]->gameObject()->SetActive(false);
    // No frame has run since the prop went off, so the place is given back at once and has not yet
    // been taken by another.
    EXPECT_EQ(korvan::InstanceLimit::count, 9);
}

// Adds a crow spawner fed by a pool with a single template, and a builder for perches that release
// crows when tripped.
class CrowTest : public WorldLifeTest {
protected:
    void SetUp() override
    {
        WorldLifeTest::SetUp();
        engine::GameObject* crowTemplate = engine::GameObject::CreateTemplate("Crow");
        crowTemplate->AddComponent<korvan::Crow>();
        engine::GameObject* go = engine::GameObject::Create("CrowSpawner");
        // Kept off until the pool has been filled, so the spawner wakes with crows to hand out.
        go->SetActive(false);
        pool = go->AddComponent<korvan::ObjectPool>();
        std::vector<engine::GameObject*> templates{crowTemplate};
        // The span only views `templates`, a local that is gone when SetUp returns.
        pool->Init(std::span<engine::GameObject* const>(templates), false);
        spawner = go->AddComponent<korvan::CrowSpawner>();
        go->SetActive(true);
        Step();
    }
    // A perch whose spawn points sit 4 units up at x 0, 1, 2 and so on. The number of points
    // decides the behaviour: one point obeys the spawner's delay, while three release their crows
    // regardless.
    korvan::CrowTrigger* Perch(int points)
    {
        engine::GameObject* go = engine::GameObject::Create("Perch");
        // Made before the trigger is added. The tests never assign crowMesh, so the trigger has to
        // find this child itself.
        engine::GameObject::Create("Mesh", go->transform());
        auto* t = go->AddComponent<korvan::CrowTrigger>();
        for (int k = 0; k < points; ++k) {
            engine::GameObject* p = engine::GameObject::Create("Spawn", go->transform());
            p->transform()->SetLocalPosition({static_cast<float>(k), 4.0f, 0.0f});
            t->spawnPoints.emplace_back(p->transform());
        }
        return t;
    }
    korvan::ObjectPool* pool = nullptr;
    korvan::CrowSpawner* spawner = nullptr;
};

// Covers the repeating order of pitches and the delay between crows, which holds back single-point
// perches but neither direct spawns nor perches with three points.
TEST_F(CrowTest, RateLimitAndCawOrder)
{
    // Four crows one after another caw at 0.7, 1.3, 1.0 and 1.3, the fifth at 0.7 again.
    std::vector<float> pitches;
    // All five are spawned in the same frame and each must succeed, so the direct call does not
    // wait for the delay. Five are needed to see the four-step order begin again.
    for (int k = 0; k < 5; ++k) {
        engine::GameObject* crow = spawner->SpawnCrowImmediate({0.0f, 1.0f, 0.0f});
        ASSERT_NE(crow, nullptr);
        pitches.push_back(crow->GetComponent<korvan::Crow>()->lastPitch);
    }
    EXPECT_EQ(pitches, (std::vector<float>{0.7f, 1.3f, 1.0f, 1.3f, 0.7f}));
    // A direct spawn still pushes the next allowed time at least a second ahead, and this is what
    // holds back the single perch below.
    EXPECT_GE(spawner->nextCrowTime, engine::Time::GameTime() + 1.0f);

    // A single-point perch entered within the delay: its bird vanishes but no crow flies.
    korvan::CrowTrigger* single = Perch(1);
    // Taken after the direct spawns, so whatever they added to the tally does not affect the
    // differences checked below.
    const long before = korvan::SessionTally::Count("crows");
    single->Trip();
    EXPECT_FALSE(single->crowMesh->activeSelf());
    EXPECT_EQ(korvan::SessionTally::Count("crows"), before);
    // A three-point perch always releases three, once per enable.
    korvan::CrowTrigger* three = Perch(3);
    three->Trip();
    three->Trip();
    // Three and not six: the second Trip in the same enable releases nothing.
    EXPECT_EQ(korvan::SessionTally::Count("crows"), before + 3);
    // Past the delay the single-point kind flies again.
    spawner->nextCrowTime = engine::Time::GameTime() - 0.01f;
    // A new perch, because `single` has already been tripped during its current enable.
    Perch(1)->Trip();
    EXPECT_EQ(korvan::SessionTally::Count("crows"), before + 4);
}

// Checks the chosen target first, then lets frames run: after one second the crow is still flying,
// and after six it is back in the pool.
TEST_F(CrowTest, CrowFliesAheadAndGoesBackToThePool)
{
    engine::GameObject* crow = spawner->SpawnCrowImmediate({2.0f, 3.0f, 10.0f});
    ASSERT_NE(crow, nullptr);
    auto* c = crow->GetComponent<korvan::Crow>();
    EXPECT_FLOAT_EQ(c->targetVector.z, 25.0f);
    // The allowed height is the spawn height 3 plus 5, with a spread from 5 below to 4 above:
    // between 3 and 12.
    EXPECT_GE(c->targetVector.y, 3.0f + 5.0f - 5.0f);
    EXPECT_LE(c->targetVector.y, 3.0f + 5.0f + 4.0f);
    Step(64);
    EXPECT_GT(crow->transform()->position().z, 10.0f);
    EXPECT_TRUE(crow->activeSelf());
    Step(64 * 5);
    // Looks at the whole hierarchy, so a crow hidden through an inactive parent counts as gone
    // too.
    EXPECT_FALSE(crow->activeInHierarchy());
}

} // namespace

namespace {

TEST_F(WorldLifeTest, BlobShadowLiesOnTheGroundAndGoesWhenItsPropIsKnockedLoose)
{
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->SetLayer(8);
    // The box is 1 high and centred at -0.5, which puts its top at y 0; the shadow's expected
    // height is therefore GROUND_OFFSET alone.
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<engine::BoxCollider>()->SetSize({10.0f, 1.0f, 10.0f});
    // No frame has run since the ground was placed, so physics is told of its position here,
    // before the shadow looks for it.
    engine::Physics::SyncTransforms();
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->SetActive(false);
    auto* body = crate->AddComponent<korvan::SectionRigidBody>();
    engine::GameObject* shadowObject = engine::GameObject::Create("Shadow", crate->transform());
    shadowObject->transform()->SetLocalPosition({0.0f, 0.4f, 0.0f});
    auto* renderer = shadowObject->AddComponent<engine::MeshRenderer>();
    auto* shadow = shadowObject->AddComponent<korvan::MeshShadow>();
    // Switching the crate on is enough to ground the shadow: it drops from y 0.4 with no frame
    // stepped.
    crate->SetActive(true);
    EXPECT_NEAR(shadowObject->transform()->position().y, korvan::MeshShadow::GROUND_OFFSET, 1e-4f);
    // The shadow's forward axis points straight up, so it lies flat on the level ground.
    EXPECT_NEAR(shadowObject->transform()->forward().y, 1.0f, 1e-4f);
    EXPECT_TRUE(renderer->enabled());
    body->OnTipOver.Invoke();
    EXPECT_FALSE(renderer->enabled());
    EXPECT_TRUE(shadow->isUnshadowed);
    // Over nothing the shadow hides.
    engine::Object::Destroy(ground);
    Step();
    shadow->Ground();
    EXPECT_FALSE(renderer->enabled());
}

} // namespace

namespace {

TEST_F(WorldLifeTest, SmallMoversBobAndPin)
{
    engine::GameObject* parent = engine::GameObject::Create("Perch");
    parent->transform()->SetPosition({0.0f, 4.0f, 0.0f});
    engine::GameObject* go = engine::GameObject::Create("Bird", parent->transform());
    auto* mover = go->AddComponent<korvan::OscillatingMover>();
    mover->useLocalSpace = true;
    // A height of 2 swings 1 to either side of posOffset, and a speed of 0.5 makes a cycle of 4 s:
    // y is 0.5 at t = 0, 1.5 at t = 1 and 0.5 again at t = 2.
    mover->height = 2.0f;
    mover->speed = 0.5f;
    mover->useUnscaledTime = false;
    mover->posOffset = {0.0f, 0.5f, 0.0f};
    // sin((t × 0.5) × π) × 1 + 0.5: the top at t = 1.
    mover->Apply(1.0f);
    EXPECT_NEAR(go->transform()->localPosition().y, 1.5f, 1e-5f);
    mover->Apply(2.0f);
    EXPECT_NEAR(go->transform()->localPosition().y, 0.5f, 1e-4f);
    mover->applyToScale = true;
    mover->Apply(1.0f);
    EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-5f);
    // The same 1.5 now goes to the y scale, while x keeps its 1.
    EXPECT_NEAR(go->transform()->localScale().y, 1.5f, 1e-5f);
    // Glued: back at its parent's origin after the frame, whatever moved it.
    engine::GameObject* glued = engine::GameObject::Create("Glued", parent->transform());
    glued->AddComponent<korvan::GlueHack>();
    glued->transform()->SetLocalPosition({3.0f, 0.0f, 1.0f});
    // The pinning happens during a frame, so the moved object goes back only once one has run.
    Step();
    // The local position is back at zero, so the world position equals the parent's, 4 units up.
    EXPECT_EQ(glued->transform()->position(), glm::vec3(0.0f, 4.0f, 0.0f));
}

} // namespace

namespace {

TEST_F(WorldLifeTest, GradientStripAndColourGroup)
{
    engine::GameObject* go = engine::GameObject::Create("Strip");
    auto* filter = go->AddComponent<engine::MeshFilter>();
    auto* strip = go->AddComponent<korvan::MeshGradient>();
    const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    // Each colour key adds a pair of vertices. One key gives a single pair, which spans no area
    // and so has no triangles; two keys give four vertices and one quad.
    strip->ApplyColorGradient(engine::Gradient({{red, 0.0f}}, {}));
    ASSERT_TRUE(filter->sharedMesh());
    EXPECT_EQ(filter->sharedMesh()->vertices().size(), 2u);
    EXPECT_TRUE(filter->sharedMesh()->triangles().empty());
    strip->ApplyColorGradient(engine::Gradient({{red, 0.0f}, {blue, 1.0f}}, {}));
    const auto& v = filter->sharedMesh()->vertices();
    ASSERT_EQ(v.size(), 4u);
    // The strip is a unit square centred on the origin, from the lower left at vertex 0 to the
    // upper right at vertex 3.
    EXPECT_EQ(v[0], glm::vec3(-0.5f, -0.5f, 0.0f));
    EXPECT_EQ(v[3], glm::vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(filter->sharedMesh()->uv()[2].y, 0.5f);
    // The two triangles share the diagonal from 0 to 3. The exact index order is compared because
    // it fixes which way the strip faces.
    EXPECT_EQ(filter->sharedMesh()->triangles(), (std::vector<uint32_t>{0, 3, 2, 3, 0, 1}));

    engine::GameObject* ui = engine::GameObject::Create("Group");
    auto* group = ui->AddComponent<korvan::ColorGraphicGroup>();
    auto* a = engine::GameObject::Create("A", ui->transform())->AddComponent<engine::Image>();
    auto* b = engine::GameObject::Create("B", ui->transform())->AddComponent<engine::Image>();
    group->AddGraphic(a);
    group->ChangeColor(blue, false);
    EXPECT_EQ(a->color(), blue);
    group->AddGraphic(b);
    // A graphic that joins after the change takes on the group's current colour straight away.
    EXPECT_EQ(b->color(), blue);
    engine::Object::Destroy(a->gameObject());
    Step();
    // The group must cope with a member destroyed behind its back: by the end of this call the
    // dead one has left `elements`, and the remaining one still gets the new colour.
    group->ChangeColor(red, true);
    EXPECT_EQ(group->elements.size(), 1u);
    EXPECT_EQ(b->color(), red);
}

} // namespace
