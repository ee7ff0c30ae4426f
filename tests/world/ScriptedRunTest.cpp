#include <vector>

#include "core/Global.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "world/PowerupCoinMagnet.h"
#include "world/PowerupDataSet.h"
#include "world/WorldFixture.h"

using namespace worldtest;

namespace {

// A minute of riding along +z at 8 units per second through a line of
// coins, a magnet pickup and coins beside the line that only the magnet
// reaches.
class ScriptedRunTest : public WorldFixture {};

TEST_F(ScriptedRunTest, AMinuteCollectingCoinsAndAMagnet)
{
    korvan::Global::ResetCachesForTesting();
    korvan::PowerupDataSet::SetInstance<korvan::PowerupDataSet>(nullptr);
    korvan::GameData::SetPowerupLevel(korvan::PowerupDataSet::instance()->GetIndex("magnet"), 1);

    Managers();
    engine::GameObject* camera = engine::GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    engine::GameObject* canvas = engine::GameObject::Create("Coins");
    auto* blinger = canvas->AddComponent<korvan::CoinBlinger>();
    (void)blinger;

    // The rider object: a kinematic body on the "Korvan" layer with its
    // coin-collection volume on the magnet layer.
    korvan::Korvan* rider = MakeRider("Player", {0.0f, 0.5f, 0.0f});
    auto* body = rider->gameObject()->AddComponent<engine::Rigidbody>();
    body->SetKinematic(true);
    engine::GameObject* collect = engine::GameObject::Create("Collect", rider->transform());
    collect->SetLayer(MAGNET);
    auto* volume = collect->AddComponent<engine::SphereCollider>();
    volume->SetRadius(1.5f);
    volume->SetTrigger(true);

    // The powerup manager with the magnet bound to that volume.
    engine::GameObject* powerups = engine::GameObject::Create("Powerups");
    engine::GameObject* magnetObject = engine::GameObject::Create("Magnet", powerups->transform());
    magnetObject->SetActive(false);
    auto* magnet = magnetObject->AddComponent<korvan::PowerupCoinMagnet>();
    magnet->pickupId = "magnet";
    magnet->collectionCollider = volume;
    powerups->AddComponent<korvan::PowerupManager>();
    std::vector<std::pair<std::string, float>> claims;
    korvan::PowerupManager::addClaimedPickupToCurrent.Set(
        [&](const std::string& id, float d) { claims.emplace_back(id, d); });
    int activations = 0, deactivations = 0;
    magnet->onActivate.Subscribe([&] { ++activations; });
    magnet->onDeactivate.Subscribe([&] { ++deactivations; });

    std::vector<korvan::Pickup*> line, beside;
    for (int i = 1; i <= 100; ++i) {
        korvan::Pickup* coin = MakePickup("Coin", {0.0f, 0.5f, 4.0f * static_cast<float>(i)});
        coin->gameObject()->AddComponent<korvan::CoinAttractor>()->attractTime = 0.4f;
        line.push_back(coin);
    }
    // Beside the line, 5 units to the side: out of reach without the magnet.
    for (float z : {60.0f, 120.0f, 130.0f, 165.0f, 200.0f, 300.0f}) {
        korvan::Pickup* coin = MakePickup("Coin", {5.0f, 0.5f, z});
        coin->gameObject()->AddComponent<korvan::CoinAttractor>()->attractTime = 0.4f;
        beside.push_back(coin);
    }
    korvan::Pickup* magnetPickup = MakePickup("magnet", {0.0f, 0.5f, 102.0f});

    int bursts = 0, landed = 0;
    korvan::CoinBlinger::onBlingStart.Subscribe([&](int) { ++bursts; });
    korvan::CoinBlinger::onBlingComplete.Subscribe([&](int) { ++landed; });

    const float speed = 8.0f;
    for (int frame = 1; frame <= 60 * 64; ++frame) {
        body->MovePosition({0.0f, 0.5f, speed * static_cast<float>(frame) * FRAME});
        Step();
    }

    for (korvan::Pickup* coin : line)
        EXPECT_TRUE(coin->isCollected) << "coin at z " << coin->transform()->position().z;
    EXPECT_TRUE(magnetPickup->isCollected);
    // The magnet ran its 5 s from z 102 (to about z 142, reaching 15 units
    // round the rider): the coins beside the line at 120 and 130 flew in;
    // the one at 165 was just out of reach when it ended.
    std::vector<bool> besideCollected;
    for (korvan::Pickup* coin : beside)
        besideCollected.push_back(coin->isCollected);
    EXPECT_EQ(besideCollected, (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(korvan::GameData::coinsCollected, 102);
    EXPECT_EQ(bursts, 102);
    EXPECT_EQ(landed, 102);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(deactivations, 1);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].first, "magnet");
    EXPECT_FLOAT_EQ(claims[0].second, 5.0f);
    EXPECT_FLOAT_EQ(volume->radius(), 1.5f);
}

} // namespace
