/*
 * Tests the manager's fixed rings of particle systems, then two components on the same fixture:
 * one wraps particles into a box round its node, the other answers contacts with effects and
 * sounds. AddEffect builds a ring for an asset and files it by name and by type ID. CreateFX looks
 * it up by either key, then takes the next instance, resets it and places it. The tests read the
 * lookup maps and the pools directly.
 */
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/scene/Templates.h"
#include "world/FXManager.h"
#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::FXManager;
using korvan::ParticleFX;

namespace {

class FXManagerTest : public WorldFixture {
protected:
    // A manager over no packaged assets, with one asset of the given template.
    FXManager* MakeManager()
    {
        engine::GameObject* go = engine::GameObject::Create("FX");
        go->SetActive(false);
        auto* m = go->AddComponent<FXManager>();
        go->SetActive(true);
        return m;
    }
};

TEST_F(FXManagerTest, RingHandsOutTheLeastRecentlyUsedInstanceReset)
{
    FXManager* m = MakeManager();
    // The shipped assets include a "Sparks" of their own. Emptying both maps makes sure the ring
    // found below is the one this test adds, with three instances.
    m->effectLookup.clear();
    m->effectLookupByID.clear();
    ParticleFX fx;
    fx.name = "Sparks";
    fx.effectTemplate = "Korvan/ParticleFX/Templates/Sparks";
    fx.poolSize = 3;
    fx.typeID = 42;
    m->AddEffect(fx);
    ASSERT_EQ(m->effectLookup.count("Sparks"), 1u);
    FXManager::Effect& e = *m->effectLookup["Sparks"];
    ASSERT_EQ(e.pool.size(), 3u);
    for (auto* ps : e.pool)
        EXPECT_FALSE(ps->gameObject()->activeSelf()); // hidden until used

    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    engine::ParticleSystem* a = m->CreateFX("Sparks", {1, 0, 0}, id);
    // Asking by ID draws from the same ring as asking by name, so this takes the second slot and
    // the next call the third.
    engine::ParticleSystem* b = m->CreateFX(42, {2, 0, 0}, id);
    engine::ParticleSystem* c = m->CreateFX("Sparks", {3, 0, 0}, id);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(a->isPlaying());
    // A caller changes the first instance's colour; the fourth spawn reuses
    // it with the authored colour and a cleared state.
    a->main.startColor = engine::Color(1.0f, 0.0f, 1.0f, 1.0f);
    Step(5);
    // The ring of three has gone round once, so the fourth spawn gets the oldest instance, `a`,
    // back. The colour set on it above must not leak into this use.
    engine::ParticleSystem* d = m->CreateFX("Sparks", {4, 0, 0}, id);
    EXPECT_EQ(d, a);
    EXPECT_EQ(d->main.startColor, e.startColor);
    EXPECT_EQ(d->particleCount(), 0);
    EXPECT_EQ(d->transform()->position(), glm::vec3(4, 0, 0));
    // Unknown assets and ids spawn nothing.
    EXPECT_EQ(m->CreateFX("Nothing", {0, 0, 0}, id), nullptr);
    EXPECT_EQ(m->CreateFX(7, {0, 0, 0}, id), nullptr);
}

TEST_F(FXManagerTest, SameIdLaterAssetWinsTheIdMapAndForceSpawnsSetVelocity)
{
    FXManager* m = MakeManager();
    // The values are name, template, pool size and type ID. Both assets share ID 5 but keep
    // separate rings.
    ParticleFX first{"DustA", "Korvan/ParticleFX/Templates/Dust", 2, 5};
    ParticleFX second{"DustB", "Korvan/ParticleFX/Templates/Dust", 2, 5};
    m->AddEffect(first);
    m->AddEffect(second);
    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    engine::ParticleSystem* byId = m->CreateFX(5, {0, 0, 0}, id);
    const auto& ringB = m->effectLookup["DustB"]->pool;
    EXPECT_NE(std::find(ringB.begin(), ringB.end(), byId), ringB.end());

    // Although ID 5 now leads to DustB, DustA can still be reached by name. The vector becomes the
    // velocity over lifetime, and the final false leaves the system stopped for the caller to
    // start.
    engine::ParticleSystem* pushed = m->CreateFX("DustA", {0, 0, 0}, id, {1.0f, 2.0f, 3.0f}, false);
    ASSERT_NE(pushed, nullptr);
    EXPECT_FALSE(pushed->isPlaying());
    EXPECT_TRUE(pushed->velocityOverLifetime.enabled);
    EXPECT_EQ(pushed->velocityOverLifetime.y, engine::MinMaxValue(2.0f));
}

TEST_F(FXManagerTest, ShippedAssetsLoadWithTheirRings)
{
    // No AddEffect here: the manager has to fill its own lookup when it is switched on.
    FXManager* m = MakeManager();
    for (const char* name : {"Dust", "Sparks", "CoinBurst", "Explosion", "Smoke"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(m->effectLookup.count(name), 1u);
        EXPECT_GE(m->effectLookup[name]->pool.size(), 1u);
        EXPECT_GE(m->effectLookup[name]->fx.typeID, 0);
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace

#include "world/BoundedParticleSystem.h"

namespace {

// The box is 10 wide round a node at x = 100, so it spans 95 to 105 on x and -5 to 5 on y and z.
TEST_F(FXManagerTest, BoundedParticlesWrapIntoTheBoxRoundTheirNode)
{
    engine::GameObject* go = engine::GameObject::Create("Snow");
    go->SetActive(false);
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->main.maxParticles = 4;
    // Keeps the system from emitting by itself, so the only particles are the two set by hand.
    ps->main.playOnAwake = false;
    ps->shape.scale = glm::vec3(10.0f, 10.0f, 10.0f);
    auto* bounded = go->AddComponent<korvan::BoundedParticleSystem>();
    go->transform()->SetPosition({100.0f, 0.0f, 0.0f});
    go->SetActive(true);
    // The buffer is sized from maxParticles, not from the number of live particles.
    EXPECT_EQ(bounded->particles.size(), 4u);
    std::vector<engine::ParticleSystem::Particle> in(2);
    in[0].position = {95.0f + 10.0f, 0.0f, 0.0f}; // exactly o + s on x: wraps to o
    in[1].position = {112.0f, -7.0f, 3.0f};
    for (auto& p : in) {
        p.startLifetime = 5.0f;
        p.remainingLifetime = 5.0f;
    }
    ps->SetParticles(in);
    bounded->Wrap();
    ASSERT_EQ(ps->particleCount(), 2);
    EXPECT_NEAR(ps->particles()[0].position.x, 95.0f, 1e-4f);
    // 112 is 7 past the upper edge and comes back one box width lower, at 102. On y, -7 lies below
    // the box and goes up to 3, while z = 3 is inside and stays.
    EXPECT_NEAR(ps->particles()[1].position.x, 102.0f, 1e-4f);
    EXPECT_NEAR(ps->particles()[1].position.y, 3.0f, 1e-4f);
    EXPECT_NEAR(ps->particles()[1].position.z, 3.0f, 1e-4f);
}

} // namespace

#include "engine/physics/Collision.h"
#include "world/FXTrigger.h"

namespace {

TEST_F(FXManagerTest, TriggerEffectsAndSoundsKeepTheirRates)
{
    FXManager* m = MakeManager();
    m->AddEffect(ParticleFX{"Leaves", "Korvan/ParticleFX/Templates/Dust", 4, 30});
    engine::GameObject* hedge = engine::GameObject::Create("Hedge");
    auto* trigger = hedge->AddComponent<korvan::FXTrigger>();
    trigger->collide = "Leaves";
    trigger->sound = 1;
    int sounds = 0;
    korvan::FXTrigger::playGrassHit.Set([&](const glm::vec3&) { ++sounds; });
    engine::GameObject* other = engine::GameObject::Create("Ball");
    engine::Collision hit;
    hit.gameObject = other;
    hit.relativeVelocity = {0.0f, 0.0f, -3.0f};
    // Unused instances are switched off, so counting the active ones in the ring tells how many
    // effects were spawned.
    auto spawned = [&] {
        int n = 0;
        for (auto* ps : m->effectLookup["Leaves"]->pool)
            n += ps->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };
    Step();
    trigger->OnCollisionEnter(hit);
    Step(6); // 0.094 s
    trigger->OnCollisionEnter(hit);
    // The second hit came within the waiting time of both the effect and the sound, so neither
    // count has moved.
    EXPECT_EQ(spawned(), 1);
    EXPECT_EQ(sounds, 1);
    trigger->maxSoundRate = 0.05f;
    // Drops the wait left over from the first hit. With the interval now 0.05 s, two hits six
    // frames apart, 0.094 s, both sound, and the total goes from 1 to 3.
    trigger->nextSound = 0.0f;
    trigger->OnCollisionEnter(hit);
    Step(6);
    trigger->OnCollisionEnter(hit);
    EXPECT_EQ(sounds, 3);

    // An exit with only `enter` set spawns nothing.
    trigger->enter = "Leaves";
    auto* ballCollider = other->AddComponent<engine::SphereCollider>();
    // The collisions above have already used instances, so the exit is judged against this count
    // and not against zero.
    const int before = spawned();
    trigger->OnTriggerExit(*ballCollider);
    EXPECT_EQ(spawned(), before);
    // The lambda refers to the local `sounds`, so the static hook must not outlive the test.
    korvan::FXTrigger::playGrassHit.Clear();
}

} // namespace
