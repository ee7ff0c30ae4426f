// A run of the game scene with what the course holds: the coins of the
// section templates, their powerup slots and the traffic of the crossings,
// ridden by the scripted player.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/Camera.h"
#include "engine/physics/Collider.h"
#include "ui/ProjectorShadow.h"
#include "core/GameManager.h"
#include "flow/GameScenes.h"
#include "flow/RunStateMachine.h"
#include "flow/RunWorld.h"
#include "core/Layers.h"
#include "course/CrashZone.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/physics/BoxCollider.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/SphereCollider.h"
#include "engine/base/Color.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"
#include "world/CrashEffect.h"
#include "world/CrashEffectPickup.h"
#include "world/Pickup.h"
#include "world/PickupManager.h"
#include "world/Powerup.h"
#include "world/PowerupManager.h"
#include "world/Vehicle.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "rider/SkateMovementData.h"
#include "world/VehicleSpawner.h"

namespace korvan {
namespace {

using engine::KeyCode;

class RunWorldTest : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(-1); }
    void TearDown() override { EndSession(); }
};

// A run on seed 3 of the shipped course, ridden by the scripted player: it
// passes coin lines, powerup slots and a light-controlled crossing with
// traffic before it crashes.
TEST_F(RunWorldTest, ARunCollectsTheSectionsCoinsAndAPowerupWhileTrafficDrives)
{
    RunStateMachine::courseSeed = 3;
    // The pickup rules follow the run's state: before the run plays only
    // coins react.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    EXPECT_FALSE(Pickup::runInPlay.InvokeOr(true));
    EXPECT_FALSE(VehicleSpawner::gameStartedAndIntroOver.InvokeOr(true));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    EXPECT_TRUE(Pickup::runInPlay.InvokeOr(false));
    EXPECT_TRUE(VehicleSpawner::gameStartedAndIntroOver.InvokeOr(false));

    RunWorld* world = RunWorld::instance;
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pickups(), nullptr);
    ASSERT_NE(world->powerups(), nullptr);
    ASSERT_NE(world->collectVolume(), nullptr);
    // The rider's volume and the powerups ride with the rider.
    engine::Transform* rider = RunStateMachine::instance->rider().root->transform();
    EXPECT_EQ(world->collectVolume()->transform()->parent(), rider);
    EXPECT_EQ(world->powerups()->transform()->parent(), rider);

    std::map<std::string, int> collected;
    int coinsFromSlots = 0;
    world->pickups()->RegisterHandler([&](Pickup& pickup, engine::GameObject*) {
        collected[pickup.pickupType] += 1;
        engine::Transform* slot = pickup.transform()->parent();
        if (pickup.pickupType == Pickup::TYPE_COIN && slot && slot->gameObject()->name().starts_with("CoinSlot_"))
            ++coinsFromSlots;
    });
    std::set<std::string> activated;
    for (const auto& [id, powerup] : world->powerups()->powerups) {
        const std::string key = id;
        powerup->onActivate.Subscribe([&activated, key] { activated.insert(key); });
    }
    // How far each vehicle on the road drove along its street.
    std::map<const Vehicle*, std::pair<glm::vec3, float>> driven;
    ASSERT_TRUE(StepUntil([&] {
        for (Vehicle* v : engine::GameObject::FindObjectsOfType<Vehicle>()) {
            const glm::vec3 p = v->transform()->position();
            auto [it, fresh] = driven.try_emplace(v, p, 0.0f);
            if (!fresh) {
                it->second.second += glm::length(p - it->second.first);
                it->second.first = p;
            }
        }
        return !InState(LevelState::Play);
    }, 60 * 300));
    EXPECT_FALSE(Pickup::runInPlay.InvokeOr(true)) << "the crash ends what the pickups may do";

    // Coins from the sections' coin lines, each counted once.
    EXPECT_GE(collected[Pickup::TYPE_COIN], 50);
    EXPECT_EQ(coinsFromSlots, collected[Pickup::TYPE_COIN]);
    EXPECT_GT(GameData::coinsCollected, 0);
    // A coin during a trick pays the trick (the tricks' own rewards, the
    // rails' grinds among them, count apart).
    EXPECT_LE(GameData::coinsCollected - GameData::trickCoinsCollected, collected[Pickup::TYPE_COIN]);
    // Powerups from the slots, each collected one run.
    int powerupPickups = 0;
    for (const char* id : {"repel", "magnet", "shrink", "shield"}) {
        powerupPickups += collected[id];
        if (collected[id] > 0)
            EXPECT_EQ(activated.count(id), 1u) << id;
    }
    EXPECT_GE(powerupPickups, 1);
    // Traffic drove across the crossing.
    int drove = 0;
    for (const auto& [vehicle, track] : driven)
        drove += track.second > 10.0f;
    EXPECT_GE(drove, 2);
}

// Seed 18 places a crash-effect pickup in the first street, 30 units on,
// where the scripted player rides through it; the crash that ends the run
// some 330 units on plays the effect it held. (The scripted player's weaves
// are timed from the scene's start, so which pickups its line meets follows
// how long the start of a run takes.)
TEST_F(RunWorldTest, ACollectedCrashEffectPlaysAtTheCrash)
{
    RunStateMachine::courseSeed = 18;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    int crashPickups = 0;
    RunWorld::instance->pickups()->RegisterHandler([&crashPickups](Pickup& pickup, engine::GameObject*) {
        crashPickups += pickup.pickupType == CrashEffectPickup::TYPE_CRASH_EFFECT;
    });
    EXPECT_FALSE(CrashEffect::active);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    ASSERT_EQ(crashPickups, 1);
    StepUntil([] { return false; }, 2);
    EXPECT_TRUE(CrashEffect::active);
    int playing = 0;
    for (CrashEffect* effect : CrashEffect::crashEffectInstances)
        playing += effect && effect->gameObject()->activeSelf();
    EXPECT_EQ(playing, 1);
}

// A crash zone of a section (a trigger on the sensor layer, which the
// board's own scan does not see) crashes the player's rider that rides into
// it, with the zone's crash type, once.
TEST_F(RunWorldTest, RidingIntoASectionsCrashZoneCrashesTheRider)
{
    RunStateMachine::courseSeed = 1;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }, 60 * 30));
    StepUntil([] { return false; }, 30);
    RunStateMachine& run = *RunStateMachine::instance;
    ASSERT_FALSE(run.rider().controller->isCrashed());
    engine::Transform* rider = run.rider().root->transform();
    WorldSection* section = run.builder()->GetFirstSection();
    ASSERT_NE(section, nullptr);
    engine::GameObject* zone = engine::GameObject::Create("GapWall", section->transform());
    zone->SetLayer(Layers::IGNORE_RAYCAST);
    zone->transform()->SetPosition(rider->position() + rider->forward() * 6.0f);
    zone->transform()->SetRotation(rider->rotation());
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->SetSize({8.0f, 4.0f, 1.0f});
    box->SetCenter({0.0f, 1.0f, 0.0f});
    box->SetTrigger(true);
    auto* crashZone = zone->AddComponent<CrashZone>();
    crashZone->crashType = CrashType::Environment;
    const size_t crashesBefore = GameData::crashTypes.size();

    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 3));
    EXPECT_TRUE(crashZone->hasFired);
    ASSERT_EQ(GameData::crashTypes.size(), crashesBefore + 1);
    EXPECT_EQ(GameData::crashTypes.back(), CrashType::Environment);
    EXPECT_LT(glm::length(rider->position() - zone->transform()->position()), 3.0f) << "crashed at the zone";
}

// A revive runs the rider's invulnerability (a shield of its own) for the
// board's revive time; the rider's blink follows its remaining time.
TEST_F(RunWorldTest, AReviveRunsTheInvulnerabilityPowerup)
{
    RunStateMachine::courseSeed = 1;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    RunStateMachine& run = *RunStateMachine::instance;
    Powerup* revive = RunWorld::instance->powerups()->Find(RunWorld::REVIVE_POWERUP);
    ASSERT_NE(revive, nullptr);
    EXPECT_FALSE(revive->isActivated());
    run.reviveRequested = true;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 10));
    EXPECT_TRUE(revive->isActivated());
    const float time = run.rider().controller->config->reviveInvulnerabilityTime;
    EXPECT_NEAR(revive->remaining, time, 0.05f);
    const std::optional<float> remaining = Korvan::revivePowerupRemaining.Invoke(*run.rider().korvan);
    ASSERT_TRUE(remaining.has_value());
    EXPECT_FLOAT_EQ(*remaining, revive->remaining);
    // Its icon over the rider's head shows through the first half of its
    // time and blinks through the second, every 1/8 s and every 1/16 s in
    // the last second: an end warning.
    engine::Transform* icon = revive->transform()->Find("Icon/Mesh");
    ASSERT_TRUE(icon);
    auto* mesh = icon->gameObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(mesh && mesh->enabled() && icon->gameObject()->activeInHierarchy());
    const long warnings = SessionTally::Count("end-warnings");
    int hiddenEarly = 0, toggles = 0;
    bool shown = true;
    const float start = engine::Time::GameTime();
    StepUntil([&] {
        const float at = engine::Time::GameTime() - start;
        if (at < time * 0.5f - 0.05f)
            hiddenEarly += !mesh->enabled();
        toggles += mesh->enabled() != shown;
        shown = mesh->enabled();
        return !revive->isActivated();
    }, static_cast<int>(60 * (time + 1.0f)));
    EXPECT_EQ(hiddenEarly, 0);
    // Half the time less the last second at 8 toggles a second, then 16.
    const float blinking = time * 0.5f;
    EXPECT_NEAR(toggles, 8.0f * (blinking - 1.0f) + 16.0f, 3.0f);
    EXPECT_EQ(SessionTally::Count("end-warnings"), warnings + 1);
    // It ends after its time, and the hook then reports nothing.
    EXPECT_FALSE(revive->isActivated());
    EXPECT_FALSE(Korvan::revivePowerupRemaining.Invoke(*run.rider().korvan).has_value());
}

// A powerup (or a key) stands over the road with a round shadow projected
// on the ground under it; taken, its shadow goes with it, and the pickup
// taken from its pool again casts it again.
TEST_F(RunWorldTest, APickupsShadowLiesOnTheGroundUnderItUntilItIsTaken)
{
    RunStateMachine::courseSeed = 7;
    Pickup* key = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        for (Pickup* p : engine::GameObject::FindObjectsOfType<Pickup>())
            if (p->gameObject()->activeInHierarchy() && p->transform()->Find("Shadow")) {
                auto* projector = p->transform()->Find("Shadow")->gameObject()->GetComponent<engine::Projector>();
                if (projector && projector->enabled())
                    key = p;
            }
        return key != nullptr;
    }, 60 * 120)) << "no pickup with its shadow met";
    engine::GameObject* shadow = key->transform()->Find("Shadow")->gameObject();
    auto* projector = shadow->GetComponent<engine::Projector>();
    ASSERT_TRUE(shadow->GetComponent<ProjectorShadow>());
    // (Drawing builds the decal; this session draws nothing.)
    projector->Rebuild();
    // The decal lies on the ground under the key: below it, around its foot.
    const engine::Bounds b = projector->decal().bounds();
    const glm::vec3 at = key->transform()->position();
    EXPECT_LT(b.max().y, at.y - 0.5f);
    EXPECT_NEAR(b.center.x, at.x, 0.1f);
    EXPECT_NEAR(b.center.z, at.z, 0.1f);
    EXPECT_LT(b.size().x, 1.4f);
    // Taken by the rider.
    engine::Collider* rider = RunStateMachine::instance->rider().korvan->gameObject()->GetComponent<engine::Collider>();
    ASSERT_TRUE(rider);
    const std::string kind = "pickups." + SessionTally::Word(key->pickupType);
    const long taken = SessionTally::Count(kind);
    key->OnTriggerEnter(*rider);
    EXPECT_EQ(SessionTally::Count(kind), taken + 1);
    EXPECT_FALSE(projector->enabled()) << "the shadow went with the pickup";
    // Out of its pool again.
    key->gameObject()->SetActive(true);
    EXPECT_TRUE(projector->enabled());
}

// A frame early in a run drawn off-screen: the first coin line shines gold
// on the road ahead of the rider.
TEST_F(RunWorldTest, TheCoinsAheadAreOnScreen)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    RunStateMachine::courseSeed = 1;
    DrawInto(*window, W, H);
    // The opening's wide second shot shows the road ahead.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }, 60 * 30));
    StepUntil([] { return false; }, 10);
    auto frame = CaptureFrame(*window);
    ASSERT_TRUE(frame);
    int gold = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const engine::Color32 c = frame->GetPixel(x, y);
            gold += c.r > 190 && c.g > 140 && c.g < 230 && c.b < 90;
        }
    EXPECT_GT(gold, 20) << "the coin line ahead is drawn";
}

// Drawn, a pickup's shadow darkens the road under it.
TEST_F(RunWorldTest, APickupsShadowIsDrawnOnTheRoadUnderIt)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    RunStateMachine::courseSeed = 7;
    DrawInto(*window, W, H);
    engine::Projector* projector = nullptr;
    glm::vec3 ground{0.0f};
    // A shadowed pickup 4 to 10 metres ahead of the camera, in view.
    ASSERT_TRUE(StepUntil([&] {
        const engine::Camera* camera = engine::Camera::main();
        if (!camera || !InState(LevelState::Play))
            return false;
        for (Pickup* p : engine::GameObject::FindObjectsOfType<Pickup>()) {
            engine::Transform* shadow = p->gameObject()->activeInHierarchy() ? p->transform()->Find("Shadow") : nullptr;
            auto* pr = shadow ? shadow->gameObject()->GetComponent<engine::Projector>() : nullptr;
            if (!pr || !pr->enabled() || pr->decal().vertexCount() == 0)
                continue;
            const glm::vec3 g = pr->decal().bounds().center;
            const glm::vec3 v = camera->WorldToScreenPoint(g);
            const float ahead = glm::dot(g - camera->transform()->position(), camera->transform()->forward());
            if (ahead > 4.0f && ahead < 10.0f && v.x > 20 && v.x < W - 20 && v.y > 20 && v.y < H - 20) {
                projector = pr;
                ground = g;
                return true;
            }
        }
        return false;
    }, 60 * 120)) << "no shadowed pickup came into view";
    // The same moment with and without the shadow (the run stands still).
    engine::Time::SetTimeScale(0.0f);
    StepUntil([] { return false; }, 1, false);
    const glm::vec3 at = engine::Camera::main()->WorldToScreenPoint(ground);
    auto with = CaptureFrame(*window);
    projector->SetEnabled(false);
    DrawInto(*window, W, H);
    auto without = CaptureFrame(*window);
    projector->SetEnabled(true);
    engine::Time::SetTimeScale(1.0f);
    ASSERT_TRUE(with && without);
    // Darker pixels round the shadow's middle (elsewhere only what moved
    // between the two frames differs: water, weather, a little here and
    // there).
    int near = 0, far = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const engine::Color32 a = with->GetPixel(x, y), b = without->GetPixel(x, y);
            const bool darker = a.r + a.g + a.b + 30 < b.r + b.g + b.b;
            const bool round = std::abs(x - at.x) <= 12 && std::abs(y - at.y) <= 8;
            (round ? near : far) += darker;
        }
    EXPECT_GT(near, 20) << "the road under the pickup is darker with its shadow";
    EXPECT_LT(far, W * H / 10);
}

} // namespace
} // namespace korvan
