/*
 * Exercises the course components that react to bodies or move by themselves, along with mesh
 * baking and pool counts. Physics reports are replaced by direct calls to the trigger methods,
 * while Step advances the frames for whatever works over time. Several tests share one pattern: a
 * component acts once and is armed again by switching its object off and on. The respawn and crash
 * hooks are static, so the fixture clears them after each test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course/CourseFixture.h"
#include "course/CrashZone.h"
#include "course/FallZone.h"
#include "course/GroundOffset.h"
#include "course/RespawnPoint.h"
#include "course/Rotator.h"
#include "course/TransformOscillator.h"
#include "course/TriggerZone.h"
#include "engine/base/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace korvan {
namespace {

class RespawnAndZonesTest : public testing::CourseFixture {
protected:
    void SetUp() override
    {
        CourseFixture::SetUp();
        pelvis = engine::GameObject::Create("Pelvis");
        // The hook is static while the lambda holds this fixture, so it must be cleared in
        // TearDown before the fixture goes away.
        RespawnPoint::playerPelvis.Set([this] { return pelvis ? pelvis->transform() : nullptr; });
    }
    void TearDown() override
    {
        RespawnPoint::playerPelvis.Clear();
        // Also static: without the reset, the next test would begin with a transform left over
        // from this one.
        RespawnPoint::lastTransform.Reset();
        CrashZone::crashRider.Clear();
        // The base is torn down last, when the static hooks no longer refer to this fixture.
        CourseFixture::TearDown();
    }

    RespawnPoint* Marker(glm::vec3 at)
    {
        engine::GameObject* go = engine::GameObject::Create("Respawn");
        go->transform()->SetPosition(at);
        return go->AddComponent<RespawnPoint>();
    }

    engine::GameObject* pelvis = nullptr;
};

TEST_F(RespawnAndZonesTest, RespawnBandAndOncePerUse)
{
    engine::GameObject* start = engine::GameObject::Create("Start");
    // Sets the transform that the cases without a taken marker expect to find unchanged.
    RespawnPoint::ResetRespawn(start->transform());
    RespawnPoint* a = Marker({0, 0, 10});
    RespawnPoint* wide = Marker({100, 0, 10});
    Step(); // markers start
    // The cases run in order against the same markers, so the one that takes a marker has to come
    // last. A marker is taken once the pelvis is level with or beyond its z and at most 30 units
    // away in x. The marker at x 100 is at least 69.9 away throughout, so it stays out of these
    // cases.
    struct Case {
        glm::vec3 pelvisAt;
        RespawnPoint* expected;
    } cases[] = {
        {{0, 0, 9.9f}, nullptr},       // not yet past
        {{30.1f, 0, 10}, nullptr},     // outside the band
        {{30.0f, 0, 10}, a},           // on the band's edge, z equal: taken
    };
    for (const auto& c : cases) {
        pelvis->transform()->SetPosition(c.pelvisAt);
        Step();
        if (c.expected)
            EXPECT_EQ(RespawnPoint::lastTransform.Get(), c.expected->transform());
        else
            EXPECT_EQ(RespawnPoint::lastTransform.Get(), start->transform());
    }
    // Another marker moves it on; the first is not taken again until disabled.
    pelvis->transform()->SetPosition({100, 0, 11});
    Step();
    EXPECT_EQ(RespawnPoint::lastTransform.Get(), wide->transform());
    pelvis->transform()->SetPosition({0, 0, 12});
    Step();
    EXPECT_EQ(RespawnPoint::lastTransform.Get(), wide->transform());
    // Switching the object off and on arms the marker again. The pelvis has not moved and is still
    // in its band, so the next step takes it.
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(RespawnPoint::lastTransform.Get(), a->transform());
}

TEST_F(RespawnAndZonesTest, TriggerZoneCountsBodiesOnceAndOrdersItsEvents)
{
    engine::GameObject* zoneObject = engine::GameObject::Create("Zone");
    auto* box = zoneObject->AddComponent<engine::BoxCollider>();
    box->SetSize({4, 4, 4});
    box->SetTrigger(true);
    auto* zone = zoneObject->AddComponent<TriggerZone>();
    std::vector<std::string> events;
    // Each handler appends its name to one list, so the comparisons check order as well as number.
    zone->onOccupied.Subscribe([&] { events.push_back("occupied"); });
    zone->onEnter.Subscribe([&] { events.push_back("enter"); });
    zone->onExit.Subscribe([&] { events.push_back("exit"); });
    zone->onVacant.Subscribe([&] { events.push_back("vacant"); });

    // One body with three colliders, and a second body.
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->transform()->SetPosition({100, 0, 0}); // the calls below stand for the physics reports
    body->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    std::vector<engine::Collider*> parts;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* part = engine::GameObject::Create("Part", body->transform());
        parts.push_back(part->AddComponent<engine::BoxCollider>());
    }
    engine::GameObject* other = engine::GameObject::Create("Other");
    other->transform()->SetPosition({-100, 0, 0});
    // This collider has no rigidbody, so it counts as a body of its own.
    auto* otherBox = other->AddComponent<engine::BoxCollider>();
    for (auto* p : parts)
        zone->OnTriggerEnter(*p);
    zone->OnTriggerEnter(*otherBox);
    // Three colliders of one body make a single enter, preceded by occupied because the zone was
    // empty. The second body finds the zone occupied and adds just an enter.
    EXPECT_EQ(events, (std::vector<std::string>{"occupied", "enter", "enter"}));
    zone->OnTriggerExit(*parts[0]);
    zone->OnTriggerExit(*parts[1]);
    // One collider of the first body is still inside, so neither exit has been reported yet.
    EXPECT_TRUE(zone->isOccupied());
    zone->OnTriggerExit(*otherBox);
    zone->OnTriggerExit(*parts[2]);
    // The first exit belongs to the second body. The last collider of the first body then brings
    // its exit, followed by vacant because nobody is left.
    EXPECT_EQ(events, (std::vector<std::string>{"occupied", "enter", "enter", "exit", "exit", "vacant"}));

    // A delayed call is dropped when the zone is switched off meanwhile.
    events.clear();
    // The zone is empty at this point, so without the delay the next entry would report occupied
    // and enter at once.
    zone->delay = 1.0f;
    zone->OnTriggerEnter(*otherBox);
    Step(20);
    zoneObject->SetActive(false);
    zoneObject->SetActive(true);
    // Gives a call that had survived the switch time to arrive, so the empty list means it was
    // really dropped.
    Step(120);
    EXPECT_TRUE(events.empty());
    // Switching off also forgets the occupant, although no exit was reported for it.
    EXPECT_FALSE(zone->isOccupied());
}

TEST_F(RespawnAndZonesTest, CrashZoneCrashesOncePerUse)
{
    int crashes = 0;
    // Starts with a different type, so the Fall seen later must have come from the zone.
    CrashType seen = CrashType::Landing;
    // The return value tells the zone whether the collider belonged to a rider; true uses the zone
    // up, which is why the second entry below does not count.
    CrashZone::crashRider.Set([&](engine::Collider&, CrashType type, engine::GameObject*) {
        ++crashes;
        seen = type;
        return true;
    });
    engine::GameObject* zoneObject = engine::GameObject::Create("Fall");
    auto* zone = zoneObject->AddComponent<FallZone>();
    engine::GameObject* rider = engine::GameObject::Create("Rider");
    auto* capsule = rider->AddComponent<engine::BoxCollider>();
    zone->OnTriggerEnter(*capsule);
    zone->OnTriggerEnter(*capsule);
    EXPECT_EQ(crashes, 1);
    EXPECT_EQ(seen, CrashType::Fall);
    zoneObject->SetActive(false);
    zoneObject->SetActive(true);
    zone->OnTriggerEnter(*capsule);
    EXPECT_EQ(crashes, 2);
    // Not a rider: nothing fires and the zone stays armed.
    CrashZone::crashRider.Set([](engine::Collider&, CrashType, engine::GameObject*) { return false; });
    // The previous crash used the zone up. It has to be armed again first, or hasFired would still
    // be true from then.
    zoneObject->SetActive(false);
    zoneObject->SetActive(true);
    zone->OnTriggerEnter(*capsule);
    EXPECT_FALSE(zone->hasFired);
}

TEST_F(RespawnAndZonesTest, MoversSwingSpinAndSettle)
{
    // Needs no game object, because ValueAt works from the fields and the time passed in.
    TransformOscillator osc;
    osc.y = true;
    osc.speed = 0.5f;
    osc.magnitude = 2.0f;
    osc.offset = {0, 3, 0};
    // With these values y swings around the offset of 3: up to 4 after 1 second, down to 2 after 3
    // seconds and back to 3 after 4. The x axis is not switched on and stays at 0.
    EXPECT_NEAR(osc.ValueAt(1.0f).y, 4.0f, 1e-5f); // a quarter of the 4-second cycle
    EXPECT_NEAR(osc.ValueAt(3.0f).y, 2.0f, 1e-5f);
    EXPECT_NEAR(osc.ValueAt(4.0f).y, 3.0f, 1e-4f);
    EXPECT_EQ(osc.ValueAt(1.0f).x, 0.0f);

    // A coin 3 units above a floor ends 1.5 above it; one 0.4 below the surface still finds it.
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    // A box 1 unit high centred at -0.5 has its surface at height 0, so the second start height
    // lies inside the box.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({50, 1, 50});
    for (float start : {3.0f, -0.4f}) {
        // The coins get no collider, so the first one cannot be taken for ground when the second
        // looks for it at the same place.
        engine::GameObject* coin = engine::GameObject::Create("Coin");
        coin->transform()->SetPosition({0, start, 0});
        auto* g = coin->AddComponent<GroundOffset>();
        Step();
        EXPECT_NEAR(coin->transform()->position().y, 1.5f, 1e-3f) << start;
        // The component switches itself off after placing the coin, so the coin is settled just
        // once.
        EXPECT_FALSE(g->enabled());
    }

    engine::GameObject* spinner = engine::GameObject::Create("Spinner");
    auto* rot = spinner->AddComponent<Rotator>();
    rot->yRotationSpeed = 90.0f;
    rot->useUnscaledTime = true;
    // With scaled time standing still, the turn can come from unscaled time alone. The scale is
    // global, so it is put back before the check.
    engine::Time::SetTimeScale(0.0f);
    Step(60);
    engine::Time::SetTimeScale(1.0f);
    EXPECT_GT(std::abs(spinner->transform()->localEulerAngles().y), 1.0f);
}

} // namespace
} // namespace korvan

#include "core/ObjectPool.h"
#include "course/ForceAffector.h"
#include "course/PoolPrewarmData.h"
#include "course/SkinnedMeshBaker.h"
#include "course/TriggerEnable.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace korvan {
namespace {

TEST_F(RespawnAndZonesTest, TriggerEnableIgnoresKinematicStrangersAndAffectorsPushOncePerUse)
{
    engine::GameObject* zone = engine::GameObject::Create("Gate");
    engine::GameObject* shown = engine::GameObject::Create("Shown");
    auto* enable = zone->AddComponent<TriggerEnable>();
    enable->objectsToEnable.emplace_back(shown);
    // The list was filled after the component had been added, so the zone is switched off and on
    // to make it hide the listed objects.
    zone->SetActive(false);
    zone->SetActive(true);
    EXPECT_FALSE(shown->activeSelf());
    engine::GameObject* paddle = engine::GameObject::Create("Paddle");
    paddle->transform()->SetPosition({50, 0, 0});
    paddle->AddComponent<engine::Rigidbody>()->SetKinematic(true);
    auto* paddleBox = paddle->AddComponent<engine::BoxCollider>();
    // A kinematic body is ignored without using up the trigger, so the crate can still set it off.
    enable->OnTriggerEnter(*paddleBox);
    EXPECT_FALSE(enable->triggered);
    engine::GameObject* crate = engine::GameObject::Create("Crate");
    crate->transform()->SetPosition({-50, 0, 0});
    crate->AddComponent<engine::Rigidbody>();
    auto* crateBox = crate->AddComponent<engine::BoxCollider>();
    enable->OnTriggerEnter(*crateBox);
    EXPECT_TRUE(enable->triggered);
    EXPECT_TRUE(shown->activeSelf());

    auto* affector = crate->AddComponent<ForceAffector>();
    affector->force = {0, 0, 10};
    // VelocityChange adds the vector to the velocity whatever the mass, so one push gives exactly
    // 10. The second call changes nothing, as the affector has been used.
    affector->mode = engine::ForceMode::VelocityChange;
    affector->ApplyForce();
    affector->ApplyForce();
    auto* body = crate->GetComponent<engine::Rigidbody>();
    EXPECT_NEAR(body->velocity().z, 10.0f, 1e-3f);
    // Arms the affector again while the body keeps its velocity, so the next push takes 10 to 20.
    // No Step runs in between, so the simulation cannot alter the sum.
    crate->SetActive(false);
    crate->SetActive(true);
    affector->ApplyForce();
    EXPECT_NEAR(body->velocity().z, 20.0f, 1e-3f);
}

TEST_F(RespawnAndZonesTest, SkinnedBakerAndPoolCounts)
{
    engine::GameObject* figure = engine::GameObject::Create("Figure");
    auto* skinned = figure->AddComponent<engine::SkinnedMeshRenderer>();
    auto cube = engine::Primitives::Cube(1.0f);
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* part = engine::GameObject::Create("Part", figure->transform());
        part->transform()->SetLocalPosition({0, static_cast<float>(i), 0});
        part->AddComponent<engine::MeshFilter>()->SetSharedMesh(cube);
        part->AddComponent<engine::MeshRenderer>();
    }
    figure->AddComponent<SkinnedMeshBaker>();
    // The bake happens within this step; the results are read right after it.
    Step();
    ASSERT_TRUE(skinned->sharedMesh());
    EXPECT_EQ(skinned->sharedMesh()->name, "Figure_SkinBake");
    // Each part becomes one bone with one bind pose and contributes its own copy of the cube's
    // vertices, so three parts give three times the vertices although they share a mesh.
    EXPECT_EQ(skinned->bones().size(), 3u);
    EXPECT_EQ(skinned->sharedMesh()->vertexCount(), 3 * cube->vertexCount());
    EXPECT_EQ(skinned->sharedMesh()->bindposes().size(), 3u);

    engine::GameObject* tpl = engine::GameObject::CreateTemplate("Cone");
    engine::GameObject* single = engine::GameObject::CreateTemplate("Single");
    auto* pool = engine::GameObject::Create("Prop_Pool")->AddComponent<ObjectPool>();
    engine::GameObject* both[] = {tpl, single};
    pool->Init(both, true);
    // The first Cone is not released before the second is requested, so the pool has to provide
    // two at the same time.
    engine::GameObject* out = pool->GetObject("Cone");
    engine::GameObject* out2 = pool->GetObject("Cone");
    PoolPrewarmData data;
    // The pool is found through the name of its game object, so the two strings must agree.
    data.poolName = "Prop_Pool";
    data.ReadPoolState();
    // The count is the number of Cones handed out together. Single has not been requested and gets
    // no entry.
    EXPECT_EQ(data.values, (std::vector<PoolPrewarmData::Entry>{{"Cone", 2}}));
    pool->ReleaseObject(out);
    pool->ReleaseObject(out2);
    data.values.clear();
    engine::GameObject* onlyOne = pool->GetObject("Single");
    pool->ReleaseObject(onlyOne);
    data.ReadPoolState();
    // Both templates have been requested by now, Cone two at a time and Single one at a time, yet
    // just one entry is recorded.
    EXPECT_EQ(data.values.size(), 1u);
}

} // namespace
} // namespace korvan
