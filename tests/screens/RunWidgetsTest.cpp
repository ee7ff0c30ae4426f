#include <gtest/gtest.h>

#include <chrono>

#include "screens/UIGiftTimer.h"
#include "screens/UISpeed.h"
#include "screens/UIDistance.h"
#include "screens/UITricks.h"
#include "ScreenTestSupport.h"
#include "ui/Translation.h"

namespace {

using korvan::UISpeed;
using screenstest::ScreensFixture;

TEST(UISpeedUnits, TenMetresPerSecondInEachUnit)
{
    struct Case {
        UISpeed::Unit unit;
        const char* readout;
    } cases[] = {
        {UISpeed::Unit::KmPerHour, "36km/h"},
        {UISpeed::Unit::MilesPerHour, "22m/h"},
        {UISpeed::Unit::MetersPerSecond, "10m/sec"},
        {UISpeed::Unit::ZindlesPerHour, "24zd/h"},
        {static_cast<UISpeed::Unit>(9), "10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UISpeed::Readout(c.unit, 10.0f), c.readout) << static_cast<int>(c.unit);
    // Truncated toward zero, not rounded.
    EXPECT_EQ(UISpeed::Readout(UISpeed::Unit::KmPerHour, 9.99f), "35km/h");
}

TEST(UIGiftTimerText, DaysDroppedMinutesAndSecondsPadded)
{
    using namespace std::chrono;
    EXPECT_EQ(korvan::UIGiftTimer::GetStringTimeToUnlock(hours(26) + minutes(5) + seconds(7)), "2:05.07");
    EXPECT_EQ(korvan::UIGiftTimer::GetStringTimeToUnlock(seconds(59)), "0:00.59");
    EXPECT_EQ(korvan::UIGiftTimer::GetStringTimeToUnlock(hours(11) + minutes(59)), "11:59.00");
}

TEST(UITricksChain, NewestFirstAndCutWithDots)
{
    EXPECT_EQ(korvan::UITricks::ChainText({"Ollie", "Kickflip", "Grind"}, 250), "Grind + Kickflip + Ollie");
    // "Grind" (5) fits in 12; " + " brings 8, "Kickflip" would make 16.
    EXPECT_EQ(korvan::UITricks::ChainText({"Ollie", "Kickflip", "Grind"}, 12), "Grind + ...");
    EXPECT_EQ(korvan::UITricks::ChainText({}, 250), "");
}

class RunWidgets : public ScreensFixture {};

TEST_F(RunWidgets, DistanceAndSpeedReadoutsFollowTheRun)
{
    auto* go = engine::GameObject::Create("widgets");
    auto* distanceText = MakeText("distance");
    auto* speedText = MakeText("speed");
    auto* distance = go->AddComponent<korvan::UIDistance>();
    distance->text = distanceText;
    auto* speed = go->AddComponent<UISpeed>();
    speed->text = speedText;
    speed->unit = UISpeed::Unit::KmPerHour;
    run.distance = 123.9f;
    run.speed = 10.0f;
    Step();
    EXPECT_EQ(distanceText->text(), "123m");
    EXPECT_EQ(speedText->text(), "36km/h");
    run.distance = 1204.2f;
    Step();
    EXPECT_EQ(distanceText->text(), "1204m");
}

TEST_F(RunWidgets, TrickRewardPaysAfterHalfASecondAndClearsAfterOne)
{
    auto* go = engine::GameObject::Create("tricks");
    auto* tricks = go->AddComponent<korvan::UITricks>();
    tricks->chainTxt = MakeText("chain");
    tricks->coinTxt = MakeText("coins");
    tricks->multiplierTxt = MakeText("multiplier");
    Step();
    tricks->OnTrickReward({"A", "B", "C"}, 30, 3, 3);
    EXPECT_EQ(tricks->chainTxt->text(), "C + B + A");
    EXPECT_EQ(tricks->coinTxt->text(), "30");
    EXPECT_EQ(tricks->multiplierTxt->text(), korvan::Translation::Format("trick.maxcombo", {3}));
    EXPECT_EQ(run.Count("Sound TrickReward"), 1);
    tricks->OnTrickReward({"A", "B"}, 20, 2, 3);
    EXPECT_EQ(tricks->multiplierTxt->text(), korvan::Translation::Format("trick.combo", {2}));

    const int before = korvan::GameData::GetTotalCoinCount();
    tricks->OnChainFinalized(40);
    EXPECT_EQ(tricks->coinTxt->text(), "+40");
    Step(25); // 0.42 s at 60 frames a second: not paid yet
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before);
    Step(6); // past 0.5 s
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 40);
    EXPECT_EQ(tricks->totalCoinReward, -1);
    EXPECT_EQ(tricks->coinTxt->text(), "+40");
    Step(30); // past 1 s
    EXPECT_EQ(tricks->coinTxt->text(), "");
    EXPECT_EQ(tricks->chainTxt->text(), "");
    EXPECT_EQ(tricks->finalizeTime, -1.0f);
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 40);
}

TEST_F(RunWidgets, NextRewardInsideTheDelayPaysTheWaitingRewardAtOnce)
{
    auto* tricks = engine::GameObject::Create("tricks")->AddComponent<korvan::UITricks>();
    tricks->chainTxt = MakeText("chain");
    tricks->coinTxt = MakeText("coins");
    Step();
    const int before = korvan::GameData::GetTotalCoinCount();
    tricks->OnTrickReward({"A"}, 10, 1, 3);
    tricks->OnChainFinalized(10);
    Step(5);
    tricks->OnTrickReward({"B"}, 5, 1, 3);
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 10);
    EXPECT_EQ(tricks->chainTxt->text(), "B");
    EXPECT_EQ(tricks->coinTxt->text(), "5");
    EXPECT_EQ(tricks->finalizeTime, -1.0f);
    Step(120);
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 10); // paid once
}

} // namespace
