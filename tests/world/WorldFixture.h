/*
 * Runs world tests on an engine with a fixed frame length and clears process-wide state on both
 * sides of a test. SetUp starts the engine, names the layers, seeds the random generator, wipes
 * statics and only then installs the world's hooks; TearDown removes the hooks, shuts the engine
 * down and wipes the statics again. The Make helpers build riders and pickups in the running
 * scene. Derived fixtures call this SetUp first and this TearDown last.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "engine/EngineTestSupport.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "world/CoinAttractor.h"
#include "world/CoinBlinger.h"
#include "world/CrashEffect.h"
#include "world/CrashEffectPickup.h"
#include "world/Pickup.h"
#include "world/PickupGlobalRotator.h"
#include "world/PickupManager.h"
#include "world/PowerupManager.h"
#include "world/Repellable.h"
#include "world/Resizable.h"
#include "world/WorldComponents.h"

namespace worldtest {

// Layers of the test world.
constexpr int KORVAN = 8;
constexpr int HAMSTER = 9;
constexpr int MAGNET = 10;
constexpr int REPEL = 11;
constexpr int RESIZE = 12;
constexpr int PROPS = 13;

// Frames of exactly 1/64 s (sums of frame times are exact).
constexpr float FRAME = 1.0f / 64.0f;

// A running engine over the shipped content, the world's layers named, its
// hooks installed and its process-wide state fresh for every test; the run
// is in play and `player` is the player's rider object.
class WorldFixture : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Physics::ResetSettings();
        engine::Engine::Options options;
        options.steppedDeltaTime = FRAME;
        engine::Engine::Init(options);
        // Physics steps are as long as frames, so 64 frames make one second for both.
        engine::Time::SetFixedDeltaTime(FRAME);
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        engine::LayerMask::SetLayerName(KORVAN, "Korvan");
        engine::LayerMask::SetLayerName(HAMSTER, "HamsterBall");
        engine::LayerMask::SetLayerName(MAGNET, "PowerupCoinMagnet");
        engine::LayerMask::SetLayerName(REPEL, "PowerupRepel");
        engine::LayerMask::SetLayerName(RESIZE, "PowerupResize");
        engine::LayerMask::SetLayerName(PROPS, "Props");
        // A fixed seed makes draws from the engine's shared generator repeat from run to run.
        engine::Random::InitState(7);
        // Has to come before InstallWorldHooks: it clears hooks such as Pickup::runInPlay and
        // would wipe any that the install had set.
        ResetStatics();
        korvan::RegisterWorldComponents();
        korvan::InstallWorldHooks();
        // Reads `player` at the time of the call, so a rider made later is found; until then the
        // answer is null.
        korvan::Korvan::runKorvan.Set([this] { return player; });
        korvan::GameData::ResetSessionStats();
    }

    void TearDown() override
    {
        // The lambda points at this fixture, so it goes before anything else is taken down.
        korvan::Korvan::runKorvan.Clear();
        korvan::UninstallWorldHooks();
        engine::Engine::Shutdown();
        // Repeated after the shutdown, so whatever the scene's objects write to the statics on
        // their way out is wiped too.
        ResetStatics();
        korvan::GameData::ResetSessionStats();
        engine::Physics::ResetSettings();
        EngineFixture::TearDown();
    }

    // Covers the classes listed here only. A fixture that uses others resets them itself, as
    // WorldLifeTest does for WorldLife, and a new static in these classes has to be added or it
    // carries over into the next test.
    static void ResetStatics()
    {
        korvan::CoinAttractor::ResetStatics();
        korvan::Repellable::ResetStatics();
        korvan::Resizable::ResetStatics();
        korvan::CrashEffect::Unload();
        korvan::CrashEffect::active = false;
        korvan::CrashEffect::progression = 0.0f;
        // Left set, this would still refer to a pickup from the finished test's scene.
        korvan::CrashEffectPickup::active = nullptr;
        korvan::CrashEffectPickup::HandleGetCrashEffectIter.Clear();
        korvan::CrashEffectPickup::AddCrashEffectIterToCurrent.Clear();
        korvan::PowerupManager::addClaimedPickupToCurrent.Clear();
        korvan::Pickup::runInPlay.Clear();
        korvan::CoinBlinger::onBlingStart.Clear();
        korvan::CoinBlinger::onBlingUpdate.Clear();
        korvan::CoinBlinger::onBlingComplete.Clear();
        korvan::CoinBlinger::refreshCoins.Clear();
    }

    // The scene's pickup manager and spinner.
    korvan::PickupManager* Managers()
    {
        // Both components share one object, so a caller can reach the rotator through the returned
        // manager's game object.
        engine::GameObject* go = engine::GameObject::Create("Managers");
        go->AddComponent<korvan::PickupGlobalRotator>();
        return go->AddComponent<korvan::PickupManager>();
    }

    // A rider object on the "Korvan" layer with a sphere collider; the first
    // made is the player's.
    korvan::Korvan* MakeRider(const std::string& name, const glm::vec3& position = glm::vec3(0.0f))
    {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetActive(false); // switched on whole, so the body finds its rider object
        go->SetLayer(KORVAN);
        go->transform()->SetPosition(position);
        go->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
        engine::GameObject* body = engine::GameObject::Create("Body", go->transform());
        engine::GameObject::Create("MiddleSpine", body->transform())->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
        body->AddComponent<korvan::Rider>();
        auto* k = go->AddComponent<korvan::Korvan>();
        go->SetActive(true);
        // Assigned after the rider is switched on, so runKorvan still answers null while the first
        // rider wakes. Later riders leave `player` unchanged.
        if (!player)
            player = k;
        return k;
    }

    // A pickup of a type with a trigger sphere.
    korvan::Pickup* MakePickup(const std::string& type, const glm::vec3& position = glm::vec3(0.0f))
    {
        engine::GameObject* go = engine::GameObject::Create(type);
        go->SetLayer(PROPS);
        go->transform()->SetPosition(position);
        auto* c = go->AddComponent<engine::SphereCollider>();
        c->SetRadius(0.5f);
        c->SetTrigger(true);
        // Unlike the rider, a pickup is built on an active object, so its type is assigned only
        // after the component has been added.
        auto* p = go->AddComponent<korvan::Pickup>();
        p->pickupType = type;
        return p;
    }

    // GoogleTest makes a new fixture object for each test, so this starts out null every time.
    korvan::Korvan* player = nullptr;
};

} // namespace worldtest
