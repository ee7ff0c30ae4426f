// The run's set-up pieces: culling distances by layer name, the saved head
// start, and warming a pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/IWarmable.h"
#include "core/Layers.h"
#include "core/ObjectPool.h"
#include "flow/RunSetup.h"
#include "course/ThemeInfo.h"
#include "engine/render/Light.h"
#include "engine/render/Shader.h"
#include "engine/EngineTestSupport.h"
#include "engine/base/LayerMask.h"
#include "engine/base/SeededRandom.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "world/Powerup.h"
#include "world/PowerupManager.h"

namespace korvan {
namespace {

// Checks the run's set-up steps one at a time, on a few objects built by hand instead of a loaded
// scene. Each test prepares the state a step reads (layer names, a saved setting, a light or a
// pool), calls the RunSetup function and compares what it returned with what it changed. Some of
// that state is global, such as layer names, the shader colour, the saved head start and the claim
// hook, so a test sets what it depends on before the call.
class RunSetupTest : public enginetest::EngineFixture {};

TEST_F(RunSetupTest, CullDistancesFollowTheLayerNames)
{
    engine::LayerMask::SetLayerName(9, "Hazard");
    engine::LayerMask::SetLayerName(12, "PickUp");
    engine::LayerMask::SetLayerName(13, "Vehicle");
    const std::vector<float> d = RunSetup::CullDistances();
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(d[9], 150.0f);
    EXPECT_EQ(d[12], 75.0f);
    EXPECT_EQ(d[13], 200.0f);
    float others = 0.0f;
    // The other 29 entries are summed, so a single stray positive distance is enough to fail the
    // check.
    for (size_t i = 0; i < d.size(); ++i)
        if (i != 9 && i != 12 && i != 13)
            others += d[i];
    EXPECT_EQ(others, 0.0f) << "unnamed layers are drawn to the far plane";
    // A table layer the project lacks is reported.
    EXPECT_FALSE(warnings.empty());
}

TEST_F(RunSetupTest, TheGamesLayerTableNamesEveryCulledLayer)
{
    Layers::NameAll();
    const std::vector<float> d = RunSetup::CullDistances();
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(d[Layers::PICKUP], 75.0f);
    EXPECT_EQ(d[Layers::DESTRUCTIBLE], 200.0f);
    EXPECT_EQ(d[Layers::DEBRIS], 150.0f);
    EXPECT_EQ(d[Layers::ENVIRONMENT], 0.0f) << "the street is drawn to the far plane";
}

TEST_F(RunSetupTest, AThemeThatOverridesTheLightingTurnsAndColoursTheMainLight)
{
    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetLocalEulerAngles({50.0f, -30.0f, 0.0f});
    auto* light = sun->AddComponent<engine::Light>();
    // Starts the global colour at a dark grey, so finding white after the first call proves that
    // ApplyLighting wrote it even for a theme without an override.
    engine::Shader::SetGlobalColor("globalColor", engine::Color{0.2f, 0.2f, 0.2f, 1.0f});

    ThemeInfo plain;
    RunSetup::ApplyLighting(&plain, sun->transform());
    EXPECT_NEAR(sun->transform()->localEulerAngles().x, 50.0f, 1e-3f) << "no override: the light stays";
    EXPECT_EQ(engine::Shader::GetGlobalColor("globalColor"), engine::Color::White());

    ThemeInfo night;
    night.overrideLighting = true;
    night.lightRotation = {20.0f, 90.0f, 0.0f};
    night.lightColor = {0.3f, 0.4f, 0.9f, 1.0f};
    night.lightIntensity = 0.5f;
    // Only the transform is passed in; the colour and intensity reach the Light component on the
    // same object.
    RunSetup::ApplyLighting(&night, sun->transform());
    const glm::vec3 e = sun->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, 20.0f, 1e-3f);
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    EXPECT_EQ(light->color, night.lightColor);
    EXPECT_EQ(light->intensity, 0.5f);
}

TEST_F(RunSetupTest, TheHeadStartRunsOnceForItsLongestAndUnknownNamesAreCleared)
{
    engine::GameObject* managerObject = engine::GameObject::Create("Powerups");
    engine::GameObject* magnetObject = engine::GameObject::Create("Magnet");
    magnetObject->transform()->SetParent(managerObject->transform(), false);
    auto* magnet = magnetObject->AddComponent<Powerup>();
    magnet->pickupId = "magnet";
    // The powerup is already inactive when the manager is added, yet the last case below still
    // expects it to be found and started by its id.
    magnetObject->SetActive(false);
    auto* manager = managerObject->AddComponent<PowerupManager>();
    std::vector<std::pair<std::string, float>> claims;
    PowerupManager::addClaimedPickupToCurrent.Set(
        [&claims](const std::string& id, float duration) { claims.emplace_back(id, duration); });

    struct Case {
        const char* saved;
        bool withManager;
        std::string applied;
        std::string left;
    };
    // The order matters: the one case that applies something comes last, so the setting is empty
    // for the extra call after the loop. The third case leaves "magnet" saved, and the fourth
    // writes it again before its own call.
    const Case cases[] = {
        {"", true, "", ""},
        {"no.such.powerup", true, "", ""},
        {"magnet", false, "", "magnet"}, // kept for a run with powerups
        {"magnet", true, "magnet", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        engine::Prefs::SetString(RunSetup::HEAD_START_SETTING, c.saved);
        EXPECT_EQ(RunSetup::ApplyHeadstart(c.withManager ? manager : nullptr), c.applied);
        EXPECT_EQ(engine::Prefs::GetString(RunSetup::HEAD_START_SETTING, ""), c.left);
    }
    // Four calls, one claim: the empty name, the unknown name and the call without a manager must
    // not reach the hook.
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].first, "magnet");
    EXPECT_EQ(claims[0].second, 15.0f);
    EXPECT_EQ(magnet->currentDuration, 15.0f);
    // Applied once: the next run finds nothing.
    EXPECT_EQ(RunSetup::ApplyHeadstart(manager), "");
    EXPECT_EQ(claims.size(), 1u);
    // The hook is static and its lambda holds a reference to the local claims vector, so it has to
    // be cleared before this test returns.
    PowerupManager::addClaimedPickupToCurrent.Clear();
    engine::Prefs::DeleteKey(RunSetup::HEAD_START_SETTING);
}

// Stands in for a pooled object that needs warming: it records one random draw for each Warm call,
// and whether its object was active in the hierarchy at the latest one.
struct Warmed : engine::Component, IWarmable {
    std::vector<int32_t> draws;
    bool wasActive = false;
    void Warm(engine::SeededRandom& random) override
    {
        wasActive = gameObject()->activeInHierarchy();
        draws.push_back(random.Next());
    }
};

TEST_F(RunSetupTest, WarmTakesCopiesInOrderWithOneGeneratorAndGivesThemBack)
{
    engine::GameObject* tpl = engine::GameObject::CreateTemplate("Crate");
    tpl->AddComponent<Warmed>();
    auto* pool = engine::GameObject::Create("Pool")->AddComponent<ObjectPool>();
    const std::vector<engine::GameObject*> templates{tpl};
    pool->Init(std::span<engine::GameObject* const>(templates), false);

    EXPECT_EQ(RunSetup::Warm(*pool, "Crate", 3, 42), 3);
    engine::SeededRandom expected(42);
    std::vector<int32_t> draws;
    std::vector<engine::GameObject*> copies;
    // The three copies are held together, so each must be a different object. Had Warm released
    // each copy before taking the next, one object could have been warmed three times, and the
    // check for exactly one draw would fail.
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* copy = pool->GetObject("Crate");
        copies.push_back(copy);
        Warmed* w = copy->GetComponent<Warmed>();
        ASSERT_EQ(w->draws.size(), 1u);
        EXPECT_TRUE(w->wasActive);
        draws.push_back(w->draws[0]);
    }
    // Each copy came back to the pool and is handed out again, warmed once
    // from the same sequence.
    std::sort(draws.begin(), draws.end());
    // A braced list evaluates its calls from left to right, giving the first three values of seed
    // 42. Both lists are sorted because the pool may hand the copies out in another order than
    // they were warmed in. A generator restarted for each copy would give three equal draws and
    // not match.
    std::vector<int32_t> want{expected.Next(), expected.Next(), expected.Next()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(draws, want);
    for (engine::GameObject* c : copies)
        pool->ReleaseObject(c);
    // A template the pool does not hold gives nothing.
    EXPECT_EQ(RunSetup::Warm(*pool, "Barrel", 3, 42), 0);
}

} // namespace
} // namespace korvan
