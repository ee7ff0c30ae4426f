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
    engine::ParticleSystem* b = m->CreateFX(42, {2, 0, 0}, id);
    engine::ParticleSystem* c = m->CreateFX("Sparks", {3, 0, 0}, id);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(a->isPlaying());
    // A caller changes the first instance's colour; the fourth spawn reuses
    // it with the authored colour and a cleared state.
    a->main.startColor = engine::Color(1.0f, 0.0f, 1.0f, 1.0f);
    Step(5);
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
    ParticleFX first{"DustA", "Korvan/ParticleFX/Templates/Dust", 2, 5};
    ParticleFX second{"DustB", "Korvan/ParticleFX/Templates/Dust", 2, 5};
    m->AddEffect(first);
    m->AddEffect(second);
    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    engine::ParticleSystem* byId = m->CreateFX(5, {0, 0, 0}, id);
    const auto& ringB = m->effectLookup["DustB"]->pool;
    EXPECT_NE(std::find(ringB.begin(), ringB.end(), byId), ringB.end());

    engine::ParticleSystem* pushed = m->CreateFX("DustA", {0, 0, 0}, id, {1.0f, 2.0f, 3.0f}, false);
    ASSERT_NE(pushed, nullptr);
    EXPECT_FALSE(pushed->isPlaying());
    EXPECT_TRUE(pushed->velocityOverLifetime.enabled);
    EXPECT_EQ(pushed->velocityOverLifetime.y, engine::MinMaxValue(2.0f));
}

TEST_F(FXManagerTest, ShippedAssetsLoadWithTheirRings)
{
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
