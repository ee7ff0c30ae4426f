/*
 * Drives the replay controller through its static entry points and checks which replay it records
 * to, plays from or races against. The next run's mode comes from flags set beforehand; StartRun
 * turns them into a state, and the traffic, crash-effect and powerup hooks are then answered from
 * or stored in the matching replay. Order matters: choose the run, start it, and end it before
 * choosing again. The clock, player and intro sources are static, so the fixture installs its own
 * for each test and clears them afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameData.h"
#include "course/WorldBuilder.h"
#include "engine/EngineTestSupport.h"
#include "replay/KorvanReplayManager.h"
#include "rider/Korvan.h"
#include "world/CrashEffectPickup.h"
#include "world/PowerupManager.h"
#include "world/VehicleSpawner.h"
#include "ReplayTestSupport.h"

namespace korvan {
namespace {

using State = KorvanReplayManager::State;

// A controller on a global object of its own, with no rider object placed
// (the replays' own side only) and a clock moved by hand.
class KorvanReplayManagerTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        BaseReplay::gameTimeSource.Set([this] { return now; });
        BaseReplay::frameTimeSource.Set([] { return 1.0f / 60.0f; });
        KorvanReplayManager::playerKorvan.Set([]() -> Korvan* { return nullptr; });
        KorvanReplayManager::gameStartedAndIntroOver.Set([this] { return introOver; });
        global = engine::GameObject::Create("Global");
        manager = KorvanReplayManager::Create(*global);
        // Static, so a distance left by an earlier test would otherwise carry over into this one.
        GameData::travelledDistance = 0.0f;
    }

    void TearDown() override
    {
        engine::Object::Destroy(global);
        // Gives the destroyed object a frame to go away before the instance check below.
        Step();
        EXPECT_EQ(KorvanReplayManager::_instance, nullptr) << "the controller leaves with its object";
        // Two of the installed sources capture this, so they must not outlive the fixture object.
        KorvanReplayManager::playerKorvan.Clear();
        KorvanReplayManager::gameStartedAndIntroOver.Clear();
        BaseReplay::gameTimeSource.Clear();
        BaseReplay::frameTimeSource.Clear();
        EngineFixture::TearDown();
    }

    // A recorded run: traffic seeds, crash-effect start values, a distance.
    static std::shared_ptr<KorvanReplay> Recorded(std::vector<int> seeds, std::vector<int> iters, float distance)
    {
        auto replay = std::make_shared<KorvanReplay>();
        replay->SetupPlayerKorvan(nullptr, true, false);
        for (int s : seeds)
            replay->AddTrafficSeed(s);
        for (int i : iters)
            replay->AddCrashEffectIter(i);
        replay->distance = distance;
        replay->worldBuilderInfo.seed = 777;
        replay->worldBuilderInfo.SetInfo(testing::RULES_HASH, testing::PROP_RULES_HASH);
        replay->levelAxiomInt = 1;
        return replay;
    }

    float now = 10.0f;
    bool introOver = false;
    engine::GameObject* global = nullptr;
    KorvanReplayManager* manager = nullptr;
};

TEST_F(KorvanReplayManagerTest, RunModesFollowTheNextRunFlags)
{
    EXPECT_EQ(KorvanReplayManager::instance(), manager);
    KorvanReplayManager::StartRun();
    EXPECT_EQ(manager->state, State::Recording);
    ASSERT_TRUE(manager->current);
    auto recorded = manager->current;

    KorvanReplayManager::NotifyOnGameplayStart();
    EXPECT_EQ(recorded->toggleDetachedFromBoard.size(), 1u) << "the first attach toggle";
    // The clock goes from 10 to 13 with the run started at 10, hence an end time of 3.
    now += 3.0f;
    manager->NotifyCrashed(CrashType::Vehicle);
    manager->NotifyOnRested();
    manager->NotifyOnRested();
    EXPECT_FLOAT_EQ(recorded->endOfReplayTimestamp, 3.0f);
    KorvanReplayManager::NotifyOnGameEnd();
    KorvanReplayManager::NotifyOnGameEnd();
    EXPECT_EQ(manager->state, State::Idle);
    EXPECT_EQ(recorded->deathes, std::vector<int>{static_cast<int>(CrashType::Vehicle)});

    // Watching it: the course comes from the replay's record.
    recorded->worldBuilderInfo.seed = 777;
    recorded->worldBuilderInfo.SetInfo(testing::RULES_HASH, testing::PROP_RULES_HASH);
    recorded->levelAxiomInt = 1;
    KorvanReplayManager::ViewThisReplayNext(recorded);
    // The answer is read from WorldBuilder's static fields, not from a return value, and comes
    // from the next-run choice, since StartRun follows only later.
    KorvanReplayManager::GetWorldBuilderSeed();
    EXPECT_EQ(WorldBuilder::rngSeed, 777);
    EXPECT_EQ(WorldBuilder::rulesHash, std::optional<std::string>(testing::RULES_HASH));
    EXPECT_EQ(WorldBuilder::axiom, "Level_Easy");
    KorvanReplayManager::StartRun();
    EXPECT_EQ(manager->state, State::Playing);
    // Starting the run uses up the choice, so the run after this one is not a replay by default.
    EXPECT_FALSE(KorvanReplayManager::bReplayNext());
    EXPECT_TRUE(Korvan::playingReplay());

    // A challenge without a ghost is a plain recorded run; a normal run draws a new course.
    KorvanReplayManager::NotifyOnGameEnd();
    KorvanReplayManager::ChallengeThisReplayNext(nullptr);
    KorvanReplayManager::StartRun();
    EXPECT_EQ(manager->state, State::Recording);
    // recorded still owns the earlier object, so a new recording cannot land at the same address.
    EXPECT_NE(manager->current, recorded);
    // The seed 777 and the hash from the watched replay stay in the static fields until this call
    // replaces them with -1 and nothing.
    KorvanReplayManager::GetWorldBuilderSeed();
    EXPECT_EQ(WorldBuilder::rngSeed, -1);
    EXPECT_FALSE(WorldBuilder::rulesHash);
    EXPECT_EQ(KorvanReplayManager::GetThemeForGhost(), -1);
}

TEST_F(KorvanReplayManagerTest, AChallengeReplaysTheGhostsChoicesAndRecordsThem)
{
    auto ghost = Recorded({11, 22}, {3}, 50.0f);
    // The second round reuses the same ghost object: its read positions must be back at the start,
    // or the first seed asked for would be -1 in place of 11.
    for (int round = 0; round < 2; ++round) {
        KorvanReplayManager::ChallengeThisReplayNext(ghost);
        // Asked before the run starts (the course is built from the flags).
        EXPECT_EQ(manager->HandleGetTrafficSeed(), 11) << round;
        // StartRun does not rewind the ghost: with 11 already taken, the next seed it gives is 22.
        KorvanReplayManager::StartRun();
        ASSERT_EQ(manager->state, State::Challenging);
        // The ghost's values, copied into the new recording, then fresh ones.
        EXPECT_EQ(VehicleSpawner::onGetSeed(), 22);
        // Both ghost seeds are used up. The -1 itself is not stored in the recording, only the 99
        // set below.
        EXPECT_EQ(VehicleSpawner::onGetSeed(), -1);
        // Added before the ghost is asked, so the recording holds 4 first and the ghost's 3 after
        // it.
        CrashEffectPickup::AddCrashEffectIterToCurrent(4);
        EXPECT_EQ(CrashEffectPickup::HandleGetCrashEffectIter(), 3);
        VehicleSpawner::onSetSeed(99);
        // 11 is absent because it was taken before this recording began.
        EXPECT_EQ(manager->current->trafficSeeds, (std::vector<int>{22, 99})) << round;
        EXPECT_EQ(manager->current->crashEffects->pickupsOnField, (std::vector<int>{4, 3}));

        // The ghost's clock runs half a second ahead of the player's.
        KorvanReplayManager::NotifyOnGameStart();
        EXPECT_FLOAT_EQ(ghost->CurrentReplayTime() - manager->current->CurrentReplayTime(), 0.5f);
        KorvanReplayManager::NotifyOnGameEnd();
        EXPECT_FALSE(ghost->bActive);
    }

    // Watching a replay answers from it and records nothing; idle answers -1.
    KorvanReplayManager::ViewThisReplayNext(ghost);
    KorvanReplayManager::StartRun();
    EXPECT_EQ(manager->HandleGetTrafficSeed(), 11);
    // Dropped, because the current replay is being watched and must not grow.
    manager->AddTrafficSeedToCurrent(5);
    EXPECT_EQ(ghost->trafficSeeds, (std::vector<int>{11, 22}));
    KorvanReplayManager::NotifyOnGameEnd();
    EXPECT_EQ(manager->HandleGetTrafficSeed(), -1);
}

TEST_F(KorvanReplayManagerTest, ClaimsAreStoredByTheNameTable)
{
    KorvanReplayManager::StartRun();
    now += 1.0f;
    // Three names go in and one claim is expected: crash effects are kept in a list of their own,
    // through AddCrashEffectToCurrent.
    PowerupManager::addClaimedPickupToCurrent("magnet", 6.0f);
    PowerupManager::addClaimedPickupToCurrent("crasheffect", 6.0f);
    PowerupManager::addClaimedPickupToCurrent("teleport", 6.0f); // not in the table: skipped
    manager->AddCrashEffectToCurrent(-1, 5.0f);                   // none: nothing to replay
    manager->AddCrashEffectToCurrent(2, 5.0f);
    const auto& claims = manager->current->pickups->pickupsClaimed;
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].pickupIndex, 1);
    EXPECT_EQ(claims[0].duration, 6.0f);
    ASSERT_EQ(manager->current->crashEffects->pickupsClaimed.size(), 1u);
    EXPECT_EQ(manager->current->crashEffects->pickupsClaimed[0].pickupIndex, 2);
    // A claimed index outside the table activates nothing.
    manager->ApplyClaimedPickup(7, 1.0f);
    manager->ApplyClaimedPickup(-1, 1.0f);
}

TEST_F(KorvanReplayManagerTest, FeedbackNotesAreRaisedOncePerRun)
{
    std::vector<std::string> notes;
    // The event is static and the handler refers to a local vector, so it has to be unsubscribed
    // before the test returns.
    const auto token = KorvanReplayManager::OnFeedback.Subscribe([&](const std::string& n) { notes.push_back(n); });
    auto ghost = Recorded({}, {}, 100.0f);
    ghost->name = "Mika";
    // Only the overtaking text is translated; its {0} takes the ghost's name, while other keys
    // come back unchanged and can be compared as they are.
    BaseReplay::translator.Set([](const std::string& key) { return key == "ghosts.player.defeated" ? "passed {0}" : key; });
    KorvanReplayManager::ChallengeThisReplayNext(ghost);
    KorvanReplayManager::StartRun();
    KorvanReplayManager::NotifyOnGameStart();
    manager->LateUpdate();
    EXPECT_TRUE(notes.empty()) << "nothing before the intro is over";
    introOver = true;
    GameData::travelledDistance = 100.0f; // equal does not count
    manager->LateUpdate();
    // Half a unit beyond the ghost's 100 counts as passing it; the extra LateUpdate after this one
    // must not repeat either note.
    GameData::travelledDistance = 100.5f;
    manager->LateUpdate();
    manager->LateUpdate();
    EXPECT_EQ(notes, (std::vector<std::string>{"ghosts.player.start", "passed Mika"}));
    BaseReplay::translator.Clear();

    KorvanReplayManager::NotifyOnGameEnd();
    notes.clear();
    ghost->name = std::string(KorvanReplay::DefaultGhostName);
    KorvanReplayManager::ViewThisReplayNext(ghost);
    KorvanReplayManager::StartRun();
    manager->LateUpdate();
    manager->LateUpdate();
    EXPECT_EQ(notes, std::vector<std::string>{"ghosts.replay"});
    KorvanReplayManager::OnFeedback.Unsubscribe(token);
}

} // namespace
} // namespace korvan
