/*
 * Checks the number counters: easing towards a new value, the text for a change, and the coin
 * counter's hold while coins fly in. The easing and change tests call Tick by hand with a 0.02 s
 * step instead of waiting for frames. The coin tests raise CoinBlinger's static events themselves,
 * in the order start, update, complete, in place of a real fly-in.
 */
#include <gtest/gtest.h>

#include "screens/UICoins.h"
#include "screens/UIKeys.h"
#include "engine/animation/Animator.h"
#include "ScreenTestSupport.h"
#include "world/CoinBlinger.h"

namespace {

using korvan::GameData;
using korvan::UICoins;
using screenstest::ScreensFixture;

// A counter over a number the test sets.
class ProbeValue : public korvan::UIItemValue {
public:
    int32_t value = 120;
    int32_t GetValue() override { return value; }
};


class Counters : public ScreensFixture {};

TEST_F(Counters, EasesToTheTargetAndSnapsWithinThreshold)
{
    auto* text = MakeText("counter");
    // Inactive while the counter is added, so UIText is set before the component wakes up and
    // first shows its value.
    text->gameObject()->SetActive(false);
    auto* counter = text->gameObject()->AddComponent<ProbeValue>();
    counter->UIText = text;
    text->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(text->text(), "120");
    counter->value = 125;
    // Eases up over the fixed step: never past the target, never backwards.
    int last = 120;
    std::vector<int> shown;
    // At most 200 ticks, 4 s at this step, so a counter that stalls fails the test instead of
    // hanging it.
    for (int i = 0; i < 200 && counter->currentValue != 125; ++i) {
        counter->Tick(0.02f);
        EXPECT_GE(counter->currentValue, last);
        EXPECT_LE(counter->currentValue, 125);
        last = counter->currentValue;
        shown.push_back(last);
    }
    EXPECT_EQ(counter->currentValue, 125);
    EXPECT_EQ(text->text(), "125");
    EXPECT_GT(shown.size(), 3u) << "the change was eased, not jumped";
    // Compared exactly: the eased value must land on the target, not merely round to it.
    EXPECT_EQ(counter->valueCounter, 125.0f);
}

TEST_F(Counters, DeltaAnimatesOnlyFromALoadedValue)
{
    auto* root = engine::GameObject::Create("counter");
    auto* text = MakeText("value", root->transform());
    auto* animatorObject = engine::GameObject::Create("anim", root->transform());
    auto* deltaText = MakeText("delta", animatorObject->transform());
    animatorObject->AddComponent<engine::Animator>();
    root->SetActive(false);
    auto* counter = root->AddComponent<ProbeValue>();
    counter->UIText = text;
    counter->animateChanges = true;
    // -1 stands for data not loaded yet, the same value UIKeys gives without game data.
    counter->value = -1;
    root->SetActive(true);
    // Not set by the test: the counter finds the text under its animator child when it is
    // activated.
    ASSERT_NE(counter->deltaText, nullptr);
    Step();
    counter->value = 120; // data loaded: no animation from -1
    counter->Tick(0.02f);
    EXPECT_EQ(deltaText->text(), "");
    counter->value = 125;
    counter->Tick(0.02f);
    EXPECT_EQ(deltaText->text(), "+5");
    // From 125 down to 100, so the text is the last change, -25, and not the sum since loading.
    counter->value = 100;
    counter->Tick(0.02f);
    EXPECT_EQ(deltaText->text(), "-25");
}

TEST_F(Counters, CoinHoldStepsUpAsFlyInsLand)
{
    GameData::AddPresentCoins(100);
    auto* text = MakeText("coins");
    auto* coins = text->gameObject()->AddComponent<UICoins>();
    coins->UIText = text;
    Step();
    EXPECT_EQ(coins->GetValue(), 100);

    UICoins::WaitForBling(true);
    GameData::AddTrickCoins(10);
    EXPECT_EQ(coins->GetValue(), 100) << "coins added during the hold wait for the fly-in";
    GameData::AddTrickCoins(5);
    UICoins::WaitForBling(true); // a second hold keeps the first total
    // The real total is 115 by now. Taking that as the new base would show the coins before they
    // land.
    EXPECT_EQ(coins->preBlingCoins, 100);

    korvan::CoinBlinger::onBlingStart.Invoke(7);
    // Group 7 has landed 4 coins so far, shown on top of the held 100.
    korvan::CoinBlinger::onBlingUpdate.Invoke(7, 4);
    EXPECT_EQ(text->text(), "104");
    korvan::CoinBlinger::onBlingUpdate.Invoke(99, 50); // a group it never saw start
    // Updates carry the group's running total, not an increment: 100 + 15 is 115, whereas adding
    // the earlier 4 as well would give 119.
    korvan::CoinBlinger::onBlingUpdate.Invoke(7, 15);
    EXPECT_EQ(text->text(), "115");
    korvan::CoinBlinger::onBlingComplete.Invoke(7);
    EXPECT_FALSE(coins->waitForBling);
    EXPECT_EQ(coins->GetValue(), 115);
}

TEST_F(Counters, HoldWithoutAutoReleaseLastsUntilReleased)
{
    auto* coins = MakeText("coins")->gameObject()->AddComponent<UICoins>();
    Step();
    // With false, the end of a fly-in doesn't lift the hold; that takes ReleaseWaitForBling.
    UICoins::WaitForBling(false);
    korvan::CoinBlinger::onBlingStart.Invoke(1);
    korvan::CoinBlinger::onBlingComplete.Invoke(1);
    EXPECT_TRUE(coins->waitForBling);
    GameData::AddTrickCoins(3);
    // The hold began at 0 coins, so the 3 new ones stay hidden until the release.
    EXPECT_EQ(coins->GetValue(), 0);
    UICoins::ReleaseWaitForBling();
    EXPECT_FALSE(coins->waitForBling);
    EXPECT_EQ(coins->GetValue(), 3);
}

TEST_F(Counters, KeysReadMinusOneBeforeTheDataLoads)
{
    auto* keys = MakeText("keys")->gameObject()->AddComponent<korvan::UIKeys>();
    GameData::AddPresentKeys(4);
    EXPECT_EQ(keys->GetValue(), 4);
    // Drops the loaded game data, so that -1 can be told apart from a player who owns no keys.
    GameData::current.reset();
    EXPECT_EQ(keys->GetValue(), -1);
}

} // namespace
