// A run of the game scene with what the course holds: the coins of the
// section templates, their powerup slots and the traffic of the crossings,
// ridden by the scripted player.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/flow/GameScenes.h"
#include "core/flow/RunStateMachine.h"
#include "core/flow/RunWorld.h"
#include "core/flow/ScriptedPlayer.h"
#include "core/flow/ServiceWiring.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "world/Pickup.h"
#include "world/PickupManager.h"
#include "world/Powerup.h"
#include "world/PowerupManager.h"
#include "world/Vehicle.h"
#include "world/VehicleSpawner.h"

namespace korvan {
namespace {

using engine::KeyCode;

class RunWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine::Engine::Options options;
        options.clock = engine::Engine::Clock::Stepped;
        options.steppedDeltaTime = 1.0f / 60.0f;
        engine::Engine::Init(options);
        engine::GltfImporter::Install();
        input().SetAxisBinding({"Jump", {KeyCode::Space, KeyCode::UpArrow, KeyCode::W}, {}, ""});
        engine::Engine::SetInput(&input());
        if (!GameData::IsLoaded())
            GameManager::LoadGameData();
        if (!ServiceWiring::IsWired())
            ServiceWiring::WireAtStartup();
        GameScenes::Register();
    }

    static void TearDownTestSuite()
    {
        engine::Engine::Shutdown();
        engine::SceneManager::ClearBuildList();
    }

    static engine::ScriptedInput& input()
    {
        static engine::ScriptedInput in;
        return in;
    }

    void SetUp() override
    {
        input().ReleaseAll();
        engine::SceneManager::LoadScene(GameScenes::SPLASH);
        engine::Engine::Step();
    }

    void TearDown() override { RunStateMachine::courseSeed = -1; }

    bool StepUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            player.Feed();
            engine::Engine::Step();
        }
        return done();
    }

    static bool InState(LevelState s) { return RunStateMachine::instance && RunStateMachine::instance->state() == s; }

    ScriptedPlayer player{input()};
};

// A run on seed 1 of the shipped course, ridden by the scripted player: it
// passes coin lines, two powerup slots and a light-controlled crossing with
// traffic before it crashes into a parked car some 650 units on.
TEST_F(RunWorldTest, ARunCollectsTheSectionsCoinsAndAPowerupWhileTrafficDrives)
{
    RunStateMachine::courseSeed = 1;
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
    EXPECT_LE(GameData::coinsCollected, collected[Pickup::TYPE_COIN]) << "a coin during a trick pays the trick";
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

} // namespace
} // namespace korvan
