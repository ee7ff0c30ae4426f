/*
 * Runs powerups on a stepped clock and checks how long they last, what they raise when a run
 * starts and ends, and how a collected pickup starts one. Durations come from a data set that
 * turns a powerup's id and saved level into seconds; Activate takes a duration, or 0 to use the
 * one for the level. MakeManager builds a small hierarchy, and tests then drive a powerup directly
 * or reach it through the manager. Levels and the data set instance are shared between tests, so
 * the fixture resets them.
 */
#include <string>
#include <vector>

#include "core/Global.h"
#include "ui/IBlinkTimer.h"
#include "world/PowerupCoinMagnet.h"
#include "world/PowerupDataSet.h"
#include "world/PowerupShield.h"
#include "world/WorldFixture.h"

using namespace worldtest;
using korvan::Powerup;
using korvan::PowerupManager;

namespace {

// Logs each (delay, time) pair in place of blinking. It sits on a child of the magnet's object and
// is never handed to the powerup, which has to find it by itself.
class RecordingBlinker : public engine::Component, public korvan::IBlinkTimer {
public:
    std::vector<std::pair<float, float>> plays;
    void Play(float delay, float time) override { plays.emplace_back(delay, time); }
};

class PowerupTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        korvan::Global::ResetCachesForTesting();
        // With the instance cleared, instance() has to supply a data set on demand;
        // DurationsByLevel relies on that when it asserts non-null.
        korvan::PowerupDataSet::SetInstance<korvan::PowerupDataSet>(nullptr);
        for (int i = 0; i < 4; ++i)
            korvan::GameData::SetPowerupLevel(i, 1);
    }
    void TearDown() override
    {
        // Levels outlive a test, so a level 3 left behind would turn a later 5 s run into 9 s.
        for (int i = 0; i < 4; ++i)
            korvan::GameData::SetPowerupLevel(i, 1);
        WorldFixture::TearDown();
    }

    // The manager with the magnet and the shield below it (both off).
    PowerupManager* MakeManager()
    {
        engine::GameObject* root = engine::GameObject::Create("Powerups");
        engine::GameObject* magnetObject = engine::GameObject::Create("Magnet", root->transform());
        magnet = magnetObject->AddComponent<korvan::PowerupCoinMagnet>();
        magnet->pickupId = "magnet";
        blinker = engine::GameObject::Create("Blink", magnetObject->transform())->AddComponent<RecordingBlinker>();
        magnetObject->SetActive(false);
        engine::GameObject* shieldObject = engine::GameObject::Create("Shield", root->transform());
        shield = shieldObject->AddComponent<korvan::PowerupShield>();
        shield->pickupId = "shield";
        shieldObject->SetActive(false);
        // Added last, when both powerups exist below the root with their ids set. They are
        // inactive by then, and the manager must still list them.
        return root->AddComponent<PowerupManager>();
    }

    // Frames until the powerup's object is off (at most `limit`).
    int FramesUntilOff(Powerup* p, int limit = 4000)
    {
        // Returns 0 if the object is already off, and `limit` if it never goes off. The default of
        // 4000 frames is 62.5 s, well above the longest run of 15 s (960 frames).
        int n = 0;
        while (p->gameObject()->activeSelf() && n < limit) {
            Step();
            ++n;
        }
        return n;
    }

    // Null until MakeManager runs. A test that builds its own magnet leaves all three null.
    korvan::PowerupCoinMagnet* magnet = nullptr;
    korvan::PowerupShield* shield = nullptr;
    RecordingBlinker* blinker = nullptr;
};

TEST_F(PowerupTest, DurationsByLevel)
{
    const korvan::PowerupDataSet* set = korvan::PowerupDataSet::instance();
    ASSERT_NE(set, nullptr);
    const Powerup::Data* data = set->GetData("magnet");
    ASSERT_NE(data, nullptr);
    // Level 1 gives 5 s and each further level adds 2 s, so level 4 gives 5 + 3 * 2 = 11. Levels
    // outside 1 to 6 are clamped: 0 counts as 1, and 9 as 6.
    const std::vector<std::pair<int, float>> table = {{0, 5.0f},  {1, 5.0f},  {2, 7.0f}, {3, 9.0f},
                                                      {4, 11.0f}, {5, 13.0f}, {6, 15.0f}, {9, 15.0f}};
    for (const auto& [level, seconds] : table)
        EXPECT_FLOAT_EQ(data->DurationAt(level), seconds) << "level " << level;
    // level() and duration() follow the level saved under the data's own index, with no new lookup
    // of the data.
    korvan::GameData::SetPowerupLevel(data->index, 3);
    EXPECT_EQ(data->level(), 3);
    EXPECT_FLOAT_EQ(data->duration(), 9.0f);
    ASSERT_EQ(data->colors.size(), 2u);
}

TEST_F(PowerupTest, BeginAndEndStepsTakeOneFrameEach)
{
    MakeManager();
    int activated = 0, deactivated = 0;
    magnet->onActivate.Subscribe([&] { ++activated; });
    magnet->onDeactivate.Subscribe([&] {
        ++deactivated;
        EXPECT_TRUE(magnet->gameObject()->activeSelf()); // raised before the object goes off
    });
    magnet->Activate(false, 0.5f);
    // The event is raised inside Activate, before any frame has passed.
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(magnet->isActivated());
    EXPECT_FLOAT_EQ(magnet->progression(), 0.0f);
    // The activation frame counts nothing (the begin step); then 32 frames
    // of 1/64 s run the time down; the frame after that notices the end and
    // waits one more (the end step) before the object goes off.
    Step(16);
    EXPECT_FLOAT_EQ(magnet->progression(), 0.5f);
    Step(16);
    // 1/64 is exact in binary, so 32 subtractions from 0.5 leave no residue for the comparison
    // with zero.
    EXPECT_FLOAT_EQ(magnet->remaining, 0.0f);
    Step(1);
    EXPECT_EQ(deactivated, 0);
    // No time remaining does not yet mean off. Code that needs the end of a run must go by
    // isActivated or onDeactivate, not by `remaining`.
    EXPECT_TRUE(magnet->isActivated());
    Step(1);
    EXPECT_EQ(deactivated, 1);
    EXPECT_FALSE(magnet->isActivated());
}

TEST_F(PowerupTest, RepeatActivationRestartsTheRunAndTheBlinkers)
{
    MakeManager();
    // Must come before Activate, which settles the duration from the level when it is given 0.
    korvan::GameData::SetPowerupLevel(korvan::PowerupDataSet::instance()->GetIndex("magnet"), 3);
    magnet->Activate(false, 0.0f); // level 3: 9 s
    EXPECT_FLOAT_EQ(magnet->currentDuration, 9.0f);
    // 192 frames are 3 s, so 6 s of the first run are left when the second activation replaces
    // them.
    Step(3 * 64);
    magnet->Activate(false, 0.0f);
    ASSERT_EQ(blinker->plays.size(), 2u);
    // The blink takes the second half of the run: it waits 9 / 2 = 4.5 s, then lasts 4.5 s.
    EXPECT_FLOAT_EQ(blinker->plays[1].first, 4.5f);
    EXPECT_FLOAT_EQ(blinker->plays[1].second, 4.5f);
    const int more = FramesUntilOff(magnet);
    // Ends 9 s after the second pickup, 12 s after the first.
    EXPECT_NEAR(3.0f + more * FRAME, 12.0f, 3.0f * FRAME);
}

TEST_F(PowerupTest, CancelEndsWithinTwoFramesAndStoredActivationDemandsAfterwards)
{
    MakeManager();
    int demands = 0;
    magnet->RegisterForDemand([&] { ++demands; });
    EXPECT_EQ(demands, 0);
    magnet->Activate(false, 5.0f);
    Step(10);
    // Stored while a run is active, so it changes nothing now and raises its demand only when that
    // run ends.
    magnet->StoreActivation(15.0f);
    int deactivated = 0;
    magnet->onDeactivate.Subscribe([&] { ++deactivated; });
    // Cancel only takes the time to zero; the run then ends by the usual end step, so onDeactivate
    // is still raised once.
    magnet->Cancel();
    EXPECT_FLOAT_EQ(magnet->remaining, 0.0f);
    EXPECT_LE(FramesUntilOff(magnet), 2);
    EXPECT_EQ(deactivated, 1);
    EXPECT_EQ(demands, 1); // the stored run waits for the player
    // A late listener hears of it at once; the demanded run consumes it.
    int late = 0;
    magnet->RegisterForDemand([&] { ++late; });
    EXPECT_EQ(late, 1);
    magnet->Activate(true, magnet->currentDuration);
    EXPECT_FALSE(magnet->storedActivation);
    // The stored 15 s must win over the 5 s of the cancelled run.
    EXPECT_FLOAT_EQ(magnet->currentDuration, 15.0f);
}

TEST_F(PowerupTest, MagnetGrowsTheCollectionVolumeWhileItRuns)
{
    engine::GameObject* volume = engine::GameObject::Create("Collect");
    auto* sphere = volume->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(1.5f);
    // Made switched off, as from a template: created when first switched on.
    engine::GameObject* go = engine::GameObject::Create("Magnet");
    go->SetActive(false);
    auto* m = go->AddComponent<korvan::PowerupCoinMagnet>();
    m->pickupId = "magnet";
    // Has to be set before Activate, which reads the radius to restore later.
    m->collectionCollider = sphere;
    m->Activate(false, 0.25f);
    // The old radius must be saved before the sphere grows, or the end of the run would restore 15
    // instead of 1.5.
    EXPECT_FLOAT_EQ(m->startRadius, 1.5f);
    EXPECT_FLOAT_EQ(sphere->radius(), 15.0f);
    FramesUntilOff(m);
    EXPECT_FLOAT_EQ(sphere->radius(), 1.5f);
}

TEST_F(PowerupTest, RegistryActivatesOnCollectAndRecordsTheClaim)
{
    korvan::PickupManager* pickups = Managers();
    korvan::Korvan* rider = MakeRider("Player");
    korvan::Korvan* ghost = MakeRider("Ghost");
    ghost->bGhost = true;
    PowerupManager* manager = MakeManager();
    // A second manager deactivates itself; the first serves the ids.
    engine::GameObject* other = engine::GameObject::Create("Powerups2");
    PowerupManager* second = other->AddComponent<PowerupManager>();
    EXPECT_FALSE(other->activeSelf());
    EXPECT_EQ(PowerupManager::instance, manager);
    (void)second;
    Step();
    ASSERT_EQ(manager->powerups.size(), 2u);

    std::vector<std::pair<std::string, float>> claims;
    PowerupManager::addClaimedPickupToCurrent.Set(
        [&](const std::string& id, float duration) { claims.emplace_back(id, duration); });
    korvan::GameData::SetPowerupLevel(korvan::PowerupDataSet::instance()->GetIndex("shield"), 2);

    korvan::Pickup* byGhost = MakePickup("shield");
    // This goes straight to Collect and not through OnTriggerEnter, so the ghost has to be refused
    // on this path too.
    pickups->Collect(*byGhost, ghost->gameObject());
    EXPECT_FALSE(shield->isActivated());
    EXPECT_TRUE(claims.empty());

    korvan::Pickup* byPlayer = MakePickup("shield");
    pickups->Collect(*byPlayer, rider->gameObject());
    EXPECT_TRUE(shield->isActivated());
    EXPECT_FLOAT_EQ(shield->currentDuration, 7.0f);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].first, "shield");
    // The claim carries the duration resolved for level 2, 7 s, so it can be replayed without
    // knowing the level.
    EXPECT_FLOAT_EQ(claims[0].second, 7.0f);

    // The replay's claim replays through ActivatePowerup with its duration;
    // an unknown key is an error, not a crash.
    manager->ActivatePowerup("magnet", 3.0f);
    // A given duration beats the level: level 1 alone would make it 5 s.
    EXPECT_FLOAT_EQ(magnet->currentDuration, 3.0f);
    manager->ActivatePowerup("nonesuch", 3.0f);
    EXPECT_TRUE(ErrorMentions("nonesuch"));
    // Both times drop to zero within the call; no frame is stepped before the checks.
    manager->CancelAll();
    EXPECT_FLOAT_EQ(magnet->remaining, 0.0f);
    EXPECT_FLOAT_EQ(shield->remaining, 0.0f);
}

} // namespace
