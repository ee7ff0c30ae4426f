/*
 * Tests how trick requests are accepted, how a playing trick earns coins into a chain, and when
 * that chain is paid out or lost. The fixture builds a whole rider with five tricks of its own and
 * records the finalise and reward events. Most tests drive the controller by hand in one order:
 * request, animation start, some frames, animation end. Later tests cover trigger volumes, the
 * JSON form of a trick, the shipped assets and the shipped animator states, which make the start
 * and end calls themselves. Hooks such as replayViewing and runKorvan are static, so a test that
 * sets one has to leave it cleared.
 */
#include "BodyTestSupport.h"

#include "engine/base/Time.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/AnimatorStateBehaviour.h"
#include "engine/io/Resources.h"
#include "rider/TrickData.h"
#include "rider/TriggerTrick.h"

using namespace bodytest;
using korvan::KorvanTrick;
using korvan::KorvanTrickType;
using korvan::TrickData;

namespace {

// One-shot is the default here; a held trick has to clear isOneshot afterwards. Reward fields are
// left as TrickData sets them.
TrickData Trick(KorvanTrick id, KorvanTrickType type, TrickData::Priority priority = TrickData::Priority::Medium)
{
    TrickData t;
    t.id = id;
    t.type = type;
    t.priority = priority;
    t.isOneshot = true;
    return t;
}

// The priorities are chosen to collide: one Low, one High and three Medium tricks, so each outcome
// of a clash can be provoked with the same set.
class TrickControllerTest : public ridertest::RiderFixture {
protected:
    void SetUp() override
    {
        RiderFixture::SetUp();
        Road(-50.0f, 400.0f);
        rider = MakeWholeRider({0, 0, 0}, config);
        tricks = rider.tricks;
        // Only the tricks below, whatever the packaged content holds.
        tricks->tricks.clear();
        // Worth 3 coins a play, 1 at the start and 2 at the end. The chain sums further down rest
        // on this.
        TrickData kickflip = Trick(KorvanTrick::Kickflip, KorvanTrickType::Air);
        kickflip.startCoinReward = 1;
        kickflip.endCoinReward = 2;
        tricks->AddTrick(kickflip);
        TrickData manual = Trick(KorvanTrick::Manual, KorvanTrickType::Flatland);
        // Held and paid by time: at 2 coins a second, one coin falls due every 0.5 s.
        manual.isOneshot = false;
        manual.holdCoinsPerSec = 2.0f;
        tricks->AddTrick(manual);
        tricks->AddTrick(Trick(KorvanTrick::Ollie, KorvanTrickType::Air, TrickData::Priority::Low));
        TrickData heli = Trick(KorvanTrick::Heligrab, KorvanTrickType::Air, TrickData::Priority::High);
        // Together with the High priority this lets the request end a playing trick inside
        // SetTrickInput, without a frame passing.
        heli.immediate = true;
        tricks->AddTrick(heli);
        tricks->AddTrick(Trick(KorvanTrick::GrindStraight, KorvanTrickType::Grind));
        tricks->onFinalize.Subscribe([this](int32_t coins) { finals.push_back(coins); });
        // Both lists grow in the same callback, so equal indexes in rewards and multipliers belong
        // to the same event.
        tricks->onReward.Subscribe([this](const auto&, int32_t coins, int32_t multi) {
            rewards.push_back(coins);
            multipliers.push_back(multi);
        });
    }

    void TearDown() override
    {
        // Static, so it would outlive this rider and silence rewards in later tests. Clearing it
        // here also covers a test that stopped early on a failed assertion.
        korvan::TrickController::replayViewing.Clear();
        RiderFixture::TearDown();
    }

    // One trick played start to end.
    void Play(KorvanTrick id, int frames = 1)
    {
        // The request comes before the start, as it does when the animator plays a trick. The
        // frames in between are the playing time; the trick ends with nothing left over for the
        // next call.
        tricks->SetTrickInput(id);
        tricks->OnTrickAnimationStart(id);
        Run(frames);
        tricks->OnTrickAnimationEnd(id);
    }

    WholeRider rider;
    // Points at the controller that belongs to rider; set again in SetUp for each test.
    korvan::TrickController* tricks = nullptr;
    std::vector<int32_t> finals, rewards, multipliers;
};

TEST_F(TrickControllerTest, PrioritiesCancelAndUnknownTricks)
{
    // A Low request while a Medium trick plays is refused.
    tricks->SetTrickInput(KorvanTrick::Kickflip);
    tricks->OnTrickAnimationStart(KorvanTrick::Kickflip);
    tricks->SetTrickInput(KorvanTrick::Ollie);
    // The refused request is dropped, not queued behind the playing trick.
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None);
    // A Medium request replaces a pending Medium one.
    tricks->SetTrickInput(KorvanTrick::Manual);
    // Kickflip is still playing here. Manual has the same Medium priority, so equal rank is enough
    // to be accepted where Low was not.
    EXPECT_TRUE(tricks->isHolding(KorvanTrick::Manual));
    tricks->SetTrickInput(KorvanTrick::GrindStraight);
    EXPECT_TRUE(tricks->isHolding(KorvanTrick::GrindStraight));
    // A High immediate request ends the playing trick at once.
    tricks->SetTrickInput(KorvanTrick::Heligrab);
    EXPECT_TRUE(tricks->isHolding(KorvanTrick::Heligrab));
    // No OnTrickAnimationEnd was called for Kickflip; the request alone stopped it.
    EXPECT_FALSE(tricks->isPerformingTrick());
    // A trick without an asset is refused, whatever is pending.
    tricks->ClearTrickInput();
    tricks->SetTrickInput(KorvanTrick::SuperZuda);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None);
    EXPECT_FALSE(tricks->AllowTrick(KorvanTrick::SuperZuda));
    // The tricks played above may already be in the chain, so its length is compared with this one
    // instead of with zero.
    const size_t chain = tricks->trickChain.size();
    tricks->OnTrickAnimationStart(KorvanTrick::SuperZuda);
    EXPECT_EQ(tricks->trickChain.size(), chain);
}

TEST_F(TrickControllerTest, WhenTricksMayPlay)
{
    ASSERT_TRUE(rider.controller->isGrounded());
    EXPECT_TRUE(tricks->AllowTrick(KorvanTrick::Kickflip)); // air tricks on the ground too
    EXPECT_TRUE(tricks->AllowTrick(KorvanTrick::Manual));
    // The rider is on the ground and not on a rail, which rules out a grind while flatland and air
    // tricks pass.
    EXPECT_FALSE(tricks->AllowTrick(KorvanTrick::GrindStraight));
    EXPECT_FALSE(tricks->AllowTrick(KorvanTrick::None));
    // Leaving the ground changes the answer for Manual, a flatland trick, and not for Kickflip.
    rider.controller->Unground();
    EXPECT_FALSE(tricks->AllowTrick(KorvanTrick::Manual));
    EXPECT_TRUE(tricks->AllowTrick(KorvanTrick::Kickflip));
    // Kickflip was allowed just above, so the crash is the one thing that turns it down.
    rider.controller->SetCrashed(true);
    EXPECT_FALSE(tricks->AllowTrick(KorvanTrick::Kickflip));
}

TEST_F(TrickControllerTest, ChainCoinsAndComboOverAScriptedRun)
{
    // Set below the four tricks this run chains, so the cap on the multiplier shows.
    tricks->maxTrickCombo = 3;
    ASSERT_TRUE(rider.controller->isGrounded());
    // Kickflip: 1 on start, 2 on end.
    Play(KorvanTrick::Kickflip);
    EXPECT_EQ(tricks->trickChainCoins, 3);
    // Manual held 1.6 s at 2 coins a second: 3 coins (0.5, 1.0, 1.5 s), and
    // two coins picked up meanwhile go to the chain too.
    tricks->SetTrickInput(KorvanTrick::Manual);
    tricks->OnTrickAnimationStart(KorvanTrick::Manual);
    EXPECT_TRUE(tricks->isHolding(KorvanTrick::Manual)); // a held trick keeps its request
    // runKorvan names the rider whose coins count for the run. Both hooks are needed for the
    // pickups here and for the last one, after the chain is paid.
    korvan::Korvan::runKorvan.Set([this] { return rider.korvan; });
    korvan::Korvan::coinServicesReady.Set([] { return true; });
    // The run's total is static and may not start at zero, so the checks use the difference.
    const int32_t coinsBefore = korvan::GameData::coinsCollected;
    rider.korvan->PickupCoin({0, 0, 5});
    rider.korvan->PickupCoin({0, 0, 6});
    // While the trick plays, the pickups go into the chain and leave the run's total alone.
    EXPECT_EQ(korvan::GameData::coinsCollected, coinsBefore);
    // 1.6 s sits between the third coin at 1.5 s and the fourth at 2.0 s, so small frame rounding
    // can't change the count.
    RunSeconds(1.6f);
    // A held trick keeps its request, and a pending request holds off finalising. It must be
    // cleared or the chain would not be paid below.
    tricks->ClearTrickInput();
    tricks->OnTrickAnimationEnd(KorvanTrick::Manual);
    EXPECT_EQ(tricks->trickChainCoins, 3 + 2 + 3);
    // Two more tricks: four in the chain, the multiplier stops at 3.
    Play(KorvanTrick::Kickflip);
    Play(KorvanTrick::Kickflip);
    EXPECT_EQ(tricks->trickChainMultiplier(), 3);
    ASSERT_FALSE(multipliers.empty());
    EXPECT_EQ(multipliers.front(), 1);
    // Reward events carry the multiplier of that moment: 1 with a single trick in the chain, 3
    // once the cap is reached.
    EXPECT_EQ(multipliers.back(), 3);
    EXPECT_TRUE(finals.empty());
    // Back on the ground with nothing pending: finalised after the
    // finalise time of real time, even in slow motion.
    engine::Time::SetTimeScale(0.5f);
    // One idle frame is enough for the controller to enter the finalising state; the payment
    // itself still has to wait.
    Run(1);
    EXPECT_TRUE(rider.controller->isGrounded());
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None);
    EXPECT_FALSE(tricks->isPerformingTrick());
    EXPECT_TRUE(tricks->isFinalizing());
    RunSeconds(config->trickFinaliseTime + 0.05f);
    // Restored before the assertion, because a failed ASSERT leaves the test body at once and the
    // slow motion would stay on.
    engine::Time::SetTimeScale(1.0f);
    ASSERT_EQ(finals.size(), 1u);
    // 3 for the first Kickflip, 5 for Manual (3 held and 2 picked up), then 3 and 3: 14 coins
    // times 3 gives 42. The multiplier is applied once to the whole sum, not trick by trick.
    EXPECT_EQ(finals[0], (3 + 5 + 3 + 3) * 3);
    EXPECT_TRUE(tricks->trickChain.empty());
    EXPECT_EQ(tricks->trickChainCoins, 0);
    // The next coin outside a trick counts for the run.
    rider.korvan->PickupCoin({0, 0, 7});
    EXPECT_EQ(korvan::GameData::coinsCollected, coinsBefore + 1);
    korvan::Korvan::runKorvan.Clear();
    korvan::Korvan::coinServicesReady.Clear();
}

TEST_F(TrickControllerTest, NoFinaliseWhileGrindingOrHoldingAndCrashLosesTheChain)
{
    Play(KorvanTrick::Kickflip);
    // Just a request, with no animation start: no trick is playing, yet the pending input alone
    // keeps the chain open.
    tricks->SetTrickInput(KorvanTrick::Manual); // the jump button still down
    Run(60);
    EXPECT_TRUE(finals.empty());
    EXPECT_FALSE(tricks->isFinalizing());
    tricks->AbortAll();
    EXPECT_TRUE(tricks->trickChain.empty());
    EXPECT_EQ(tricks->trickChainCoins, 0);
    // Runs as long again, to show that the aborted chain is not paid late either.
    Run(60);
    EXPECT_TRUE(finals.empty());
}

TEST_F(TrickControllerTest, ViewedReplaysRaiseNoRewardsAndGhostsCountNoCoins)
{
    // Viewing a replay silences the reward events but not the sums: the chain still reaches 1 + 2
    // = 3.
    korvan::TrickController::replayViewing.Set([] { return true; });
    Play(KorvanTrick::Kickflip);
    EXPECT_TRUE(rewards.empty());
    EXPECT_EQ(tricks->trickChainCoins, 3);

    // A ghost copy registers its coin handler too: only the player's own
    // rider object counts a coin, once.
    WholeRider ghost = MakeWholeRider({3, 0, 0}, config, "Ghost");
    ghost.korvan->bGhost = true;
    korvan::Korvan::runKorvan.Set([this] { return rider.korvan; });
    korvan::Korvan::coinServicesReady.Set([] { return true; });
    const int32_t before = korvan::GameData::coinsCollected;
    // Both riders report a coin at the same spot. Counting the ghost too would give before + 2.
    for (korvan::Korvan* k : {rider.korvan, ghost.korvan})
        k->PickupCoin({0, 0, 3});
    EXPECT_EQ(korvan::GameData::coinsCollected, before + 1);
    korvan::Korvan::runKorvan.Clear();
    korvan::Korvan::coinServicesReady.Clear();
}

TEST_F(TrickControllerTest, TrickVolumesRequestOneshotOnceAndHeldWhileInside)
{
    engine::GameObject* volume = engine::GameObject::Create("Volume");
    auto* trigger = volume->AddComponent<korvan::TriggerTrick>();
    auto* anyCollider = volume->AddComponent<engine::BoxCollider>();
    trigger->trick = KorvanTrick::Manual;
    // The trigger callbacks are called directly, without physics. The collider passed is the
    // volume's own box, yet the request still reaches the rider's controller.
    trigger->OnTriggerEnter(*anyCollider);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None); // held: not on entry
    trigger->OnTriggerStay(*anyCollider);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::Manual);
    trigger->OnTriggerExit(*anyCollider);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None);
    // Replaced meanwhile: leaving keeps the other request.
    trigger->OnTriggerStay(*anyCollider);
    // GrindStraight replaces Manual at equal priority. On exit the volume withdraws a request only
    // if it is still for its own trick.
    tricks->SetTrickInput(KorvanTrick::GrindStraight);
    trigger->OnTriggerExit(*anyCollider);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::GrindStraight);

    tricks->ClearTrickInput();
    trigger->trick = KorvanTrick::Kickflip;
    trigger->OnTriggerEnter(*anyCollider);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::Kickflip);
    trigger->OnTriggerExit(*anyCollider);
    // A one-shot request outlives the visit; leaving the volume doesn't withdraw it.
    EXPECT_EQ(tricks->trickInput, KorvanTrick::Kickflip);
}

TEST(TrickDataTest, ReadsAssetsAndRefusesBadOnes)
{
    const auto json = nlohmann::ordered_json::parse(
        R"({"id": 1001, "title": "Rail Left", "type": 3, "priority": 30, "holdCoinsPerSec": 4,
            "isOneshot": false, "timeSlow": true, "useCustomSlowMo": true, "customSlowMoScale": 0.5})");
    // The plain numbers select the enum values: id 1001 is GrindRailLeft, type 3 is Grind and
    // priority 30 is High.
    std::optional<TrickData> t = TrickData::FromJson(json);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->id, KorvanTrick::GrindRailLeft);
    EXPECT_EQ(t->type, KorvanTrickType::Grind);
    EXPECT_EQ(t->priority, TrickData::Priority::High);
    EXPECT_FLOAT_EQ(t->holdCoinsPerSec, 4.0f);
    EXPECT_FLOAT_EQ(t->customSlowMoScale, 0.5f);
    std::string error;
    // Without an id the asset is refused and the reason is written to error.
    EXPECT_FALSE(TrickData::FromJson(nlohmann::ordered_json::parse(R"({"title": "x"})"), &error));
    EXPECT_FALSE(error.empty());
    // A field of the wrong kind refuses the whole asset instead of falling back to a default.
    EXPECT_FALSE(TrickData::FromJson(nlohmann::ordered_json::parse(R"({"id": 5, "duration": "long"})"), &error));
}

} // namespace

namespace {

// No rider fixture here, since that one replaces the trick list with its own five.
class ShippedTricksTest : public enginetest::EngineFixture {};

TEST_F(ShippedTricksTest, EveryRequestableTrickHasAnAssetOfTheRightKind)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    engine::GameObject* go = engine::GameObject::Create("Tricks");
    auto* tricks = go->AddComponent<korvan::TrickController>();
    // Emptied first, so that the lookups below can find only what LoadTricks brings in.
    tricks->tricks.clear();
    // 28 is the 20 ids from 1 to 20 plus the 8 ids from 1000 to 1007, both checked below.
    EXPECT_EQ(tricks->LoadTricks("Korvan"), 28u);
    for (int id = 1; id <= 20; ++id)
        EXPECT_NE(tricks->GetTrick(static_cast<KorvanTrick>(id)), nullptr) << id;
    for (int id = 1000; id <= 1007; ++id) {
        const TrickData* t = tricks->GetTrick(static_cast<KorvanTrick>(id));
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->type, KorvanTrickType::Grind) << id;
    }
    // The themes' air tricks are requested in the air.
    for (const char* theme : {"LA", "SanFrancisco", "NewYork", "Zombies"}) {
        std::optional<nlohmann::ordered_json> json = engine::Resources::LoadJson(std::string("Korvan/Themes/") + theme);
        ASSERT_TRUE(json) << theme;
        for (int id : (*json)["airTricks"].get<std::vector<int>>())
            EXPECT_EQ(tricks->GetTrick(static_cast<KorvanTrick>(id))->type, KorvanTrickType::Air) << theme << " " << id;
    }
    // The helicopter grab outranks every air trick.
    EXPECT_EQ(tricks->GetTrick(KorvanTrick::Heligrab)->priority, TrickData::Priority::High);
    engine::Object::Destroy(go);
    Step(1);
}

} // namespace

namespace {

TEST_F(TrickControllerTest, ShippedTrickStatesStartAndEndTricks)
{
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    // The shipped states name this behaviour. It makes the start and end calls, so without it the
    // counts below would stay at zero.
    ASSERT_TRUE(engine::AnimatorStateBehaviour::IsRegistered("TrickState"));
    std::string error;
    auto riderAnimation = engine::AnimatorController::Load("Korvan/Animation/Controllers/Rider", &error);
    ASSERT_TRUE(riderAnimation) << error;
    auto* animator = rider.root->transform()->Find("Character")->gameObject()->AddComponent<engine::Animator>();
    animator->SetController(riderAnimation);
    // Disabled so that the frame loop leaves it alone; the step lambda below is what advances it,
    // at a known rate.
    animator->SetEnabled(false);
    rider.controller->animator = animator;
    int starts = 0, ends = 0;
    tricks->onTrickStart.Subscribe([&](const TrickData&) { ++starts; });
    tricks->onTrickEnd().Subscribe([&](const auto&) { ++ends; });
    const int layer = animator->GetLayerIndex("Tricks");
    ASSERT_GE(layer, 0);

    // Moves the controller and then the animator by 1/60 s a round, so 0.2 s is about 12 rounds.
    auto step = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            tricks->Step(1.0f / 60.0f);
            animator->Update(1.0f / 60.0f);
        }
    };
    // A one-shot air trick: requested, played through its state, ended by
    // leaving it.
    tricks->SetTrickInput(KorvanTrick::Kickflip);
    // Already set before any step: the request itself writes the animator's parameter.
    EXPECT_EQ(animator->GetInteger("TrickTrigger"), 10);
    step(0.2f);
    EXPECT_EQ(starts, 1);
    // After 0.2 s the trick may still be playing or be over already, so the test doesn't depend on
    // the clip's exact length.
    EXPECT_TRUE(tricks->isPerforming(KorvanTrick::Kickflip) || ends == 1);
    EXPECT_EQ(tricks->trickInput, KorvanTrick::None); // one-shot: the request is used up
    step(1.5f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(tricks->isPerformingTrick());
    EXPECT_TRUE(animator->GetCurrentStateInfo(layer).IsName("None"));

    // A held trick plays while requested; a cancel ends it at once.
    tricks->SetTrickInput(KorvanTrick::Manual);
    step(0.3f);
    EXPECT_TRUE(tricks->isPerforming(KorvanTrick::Manual));
    step(1.0f);
    EXPECT_TRUE(tricks->isPerforming(KorvanTrick::Manual));
    tricks->CancelImmediate();
    // No step in between: the cancel itself ends the trick and raises the end event. The count of
    // 2 is Kickflip's end plus this one.
    EXPECT_FALSE(tricks->isPerformingTrick());
    EXPECT_EQ(ends, 2);
}

} // namespace
