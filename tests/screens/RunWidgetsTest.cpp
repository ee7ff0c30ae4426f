/*
 * Checks the widgets shown around a run, from speed readouts and trick rewards to powerup slots
 * and the crash effect timer. The plain tests call static text functions directly; the others
 * build a widget by hand, change what it reads and step frames before looking at its texts, fill
 * or visibility. Step counts stand for time at 60 frames a second, so they must be kept in line
 * with the widgets' delays. Statics such as the claim hook and the crash effect's progression
 * outlive a test and are put back at its end.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "screens/UICrashEffect.h"
#include "screens/UICrashMessage.h"
#include "screens/UIGiftTimer.h"
#include "screens/UIPowerupTimer.h"
#include "screens/UISpeed.h"
#include "screens/UIDistance.h"
#include "screens/UITricks.h"
#include "ScreenTestSupport.h"
#include "ui/Translation.h"
#include "ui/TweenScale.h"
#include "world/CrashEffect.h"
#include "world/Powerup.h"

namespace {

using korvan::UISpeed;
using screenstest::ScreensFixture;

TEST(UISpeedUnits, TenMetresPerSecondInEachUnit)
{
    // 10 metres a second is 36 km/h and 22.37 miles an hour, the latter shown without its
    // fraction. The cast 9 stands for a value outside the units listed and gets the bare number.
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
    // 26 hours lose one whole day and leave 2; the hour is not padded, while 5 and 7 become 05 and
    // 07.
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
    // The widgets pick up these values during Step, so a change shows only after the next one.
    // 123.9 is cut to 123, not rounded.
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
    // The last two arguments are the combo and its limit: 3 of 3 gives the maximum text, while 2
    // of 3 further down gives the ordinary one.
    tricks->OnTrickReward({"A", "B", "C"}, 30, 3, 3);
    EXPECT_EQ(tricks->chainTxt->text(), "C + B + A");
    EXPECT_EQ(tricks->coinTxt->text(), "30");
    EXPECT_EQ(tricks->multiplierTxt->text(), korvan::Translation::Format("trick.maxcombo", {3}));
    EXPECT_EQ(run.Count("Sound TrickReward"), 1);
    tricks->OnTrickReward({"A", "B"}, 20, 2, 3);
    EXPECT_EQ(tricks->multiplierTxt->text(), korvan::Translation::Format("trick.combo", {2}));

    const int before = korvan::GameData::GetTotalCoinCount();
    // Shows the final sum at once but pays it later. The sum comes from this call: the rewards of
    // 30 and 20 above were only displayed.
    tricks->OnChainFinalized(40);
    EXPECT_EQ(tricks->coinTxt->text(), "+40");
    Step(25); // 0.42 s at 60 frames a second: not paid yet
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before);
    Step(6); // past 0.5 s
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 40);
    // -1 marks that no reward waits any more. The text stays until the full second is over, which
    // the 61 frames stepped in all just pass.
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
    // Comes 5 frames, about 0.08 s, after the chain ended, well inside the half second. The
    // waiting 10 must be paid now, because the new reward takes over the texts and clears
    // finalizeTime.
    tricks->OnTrickReward({"B"}, 5, 1, 3);
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 10);
    EXPECT_EQ(tricks->chainTxt->text(), "B");
    EXPECT_EQ(tricks->coinTxt->text(), "5");
    EXPECT_EQ(tricks->finalizeTime, -1.0f);
    // Two seconds go past both delays. The 5 of the second reward is not paid either, as its chain
    // was never finalized.
    Step(120);
    EXPECT_EQ(korvan::GameData::GetTotalCoinCount(), before + 10); // paid once
}

} // namespace

namespace {

// A powerup slot as the HUD layout has it: a timer with its radial fill and
// an activate button, in a row.
class PowerupSlot : public ScreensFixture {
protected:
    // The slot stays inactive until powerup and radial are assigned, so its start-up code does not
    // run on empty fields. layout, timer and onDemand, which the helpers below read, are left for
    // the widget to fill in.
    void SetUp() override
    {
        ScreensFixture::SetUp();
        auto* powerupObject = engine::GameObject::Create("Shield");
        powerupObject->SetActive(false);
        powerup = powerupObject->AddComponent<korvan::Powerup>();
        powerup->pickupId = "shield";
        auto* slotObject = engine::GameObject::Create("Slot");
        slotObject->SetActive(false);
        slotObject->AddComponent<engine::RectTransform>();
        auto* timer = engine::GameObject::Create("Timer", slotObject->transform());
        timer->AddComponent<engine::RectTransform>();
        auto* radial = engine::GameObject::Create("Radial", timer->transform());
        radial->AddComponent<engine::RectTransform>();
        auto* activate = engine::GameObject::Create("Activate", slotObject->transform());
        activate->AddComponent<engine::RectTransform>();
        activate->AddComponent<engine::Image>();
        activate->AddComponent<engine::Button>();
        slot = slotObject->AddComponent<korvan::UIPowerupTimer>();
        slot->powerup = powerup;
        slot->radial = radial->AddComponent<engine::Image>();
        slotObject->SetActive(true);
        korvan::UIPowerupTimer::claimOnDemand.Set(
            [this](const std::string& id, float duration) { claims.push_back(id + " " + std::to_string(duration)); });
        Step();
    }
    void TearDown() override
    {
        // The hook is static and its lambda holds this, so it must be gone before the fixture is.
        korvan::UIPowerupTimer::claimOnDemand.Set(nullptr);
        ScreensFixture::TearDown();
    }
    bool TakesRoom() const { return !slot->layout->ignoreLayout(); }
    bool TimerShown() const { return slot->timer->activeSelf(); }
    bool ButtonShown() const { return slot->onDemand->gameObject()->activeSelf(); }

    korvan::Powerup* powerup = nullptr;
    korvan::UIPowerupTimer* slot = nullptr;
    std::vector<std::string> claims;
};

TEST_F(PowerupSlot, TakesRoomWhileItsPowerupRunsAndOffersAStoredOne)
{
    EXPECT_FALSE(TakesRoom()) << "an idle powerup's slot takes no room";
    EXPECT_FALSE(TimerShown());
    EXPECT_FALSE(ButtonShown());

    powerup->Activate(false, 2.0f);
    Step(2);
    EXPECT_TRUE(TakesRoom());
    EXPECT_TRUE(TimerShown());
    // 60 more frames are half of the 2 seconds, so the fill should stand near 0.5. One frame is
    // 1/60/2, about 0.0083 of the run, which sets the tolerance below.
    Step(60);
    // The slot reads the powerup before the powerup's own frame: a frame behind at most.
    EXPECT_NEAR(slot->radial->fillAmount(), 1.0f - powerup->progression(), 1.0f / 60.0f / 2.0f + 1e-4f);
    EXPECT_LT(slot->radial->fillAmount(), 0.6f) << "the fill counts the time down";
    powerup->Cancel();
    Step(3);
    EXPECT_FALSE(TakesRoom());
    EXPECT_FALSE(TimerShown());

    // An activation stored while it runs offers itself when the run ends;
    // the button claims it with the powerup's own duration and the run
    // records the claim.
    powerup->Activate(false, 2.0f);
    Step(2);
    powerup->StoreActivation(0.0f);
    powerup->Cancel();
    Step(3);
    EXPECT_TRUE(TakesRoom());
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(TimerShown());
    slot->ActivateOnDemand();
    Step(2);
    EXPECT_FALSE(ButtonShown());
    EXPECT_TRUE(powerup->isActivated());
    ASSERT_EQ(claims.size(), 1u);
    // The id and its space take 7 characters; what follows is the duration as text, so it is read
    // back as a number before it is compared.
    EXPECT_EQ(claims[0].substr(0, 7), "shield ");
    EXPECT_FLOAT_EQ(std::stof(claims[0].substr(7)), powerup->data().duration());
}

TEST_F(ScreensFixture, CrashEffectTimerShowsTheRunningKindAndPlaysItsEndOnce)
{
    korvan::UICrashEffect::activeType = -1;
    auto* widget = engine::GameObject::Create("CrashTimer");
    widget->SetActive(false);
    widget->AddComponent<engine::RectTransform>();
    auto* timer = engine::GameObject::Create("Timer", widget->transform());
    auto* radial = engine::GameObject::Create("Radial", timer->transform());
    radial->AddComponent<engine::RectTransform>();
    auto* fill = radial->AddComponent<engine::Image>();
    auto* icons = engine::GameObject::Create("Icons", timer->transform());
    // One icon per kind, in the order of typeNames, as the check below goes by child index.
    for (const char* name : korvan::CrashEffect::typeNames)
        engine::GameObject::Create(name, icons->transform())->SetActive(false);
    auto* tween = widget->AddComponent<korvan::TweenScale>();
    tween->to = glm::vec3(2.0f);
    auto* crash = widget->AddComponent<korvan::UICrashEffect>();
    widget->SetActive(true);
    EXPECT_FALSE(widget->activeSelf()) << "no effect runs: the widget hides itself";

    korvan::CrashEffect::progression = 0.25f;
    // The widget is inactive at this point, so it must still be listening while hidden.
    // RocketPack's icon is child 2.
    korvan::CrashEffect::publishActiveType.Invoke(korvan::CrashEffect::Type::RocketPack);
    ASSERT_TRUE(widget->activeSelf()) << "a starting effect shows it again";
    for (size_t i = 0; i < korvan::CrashEffect::typeNames.size(); ++i)
        EXPECT_EQ(icons->transform()->GetChild(i)->gameObject()->activeSelf(), i == 2) << i;
    Step();
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.75f);
    EXPECT_FALSE(crash->complete);
    korvan::CrashEffect::progression = 1.0f;
    Step();
    EXPECT_TRUE(crash->complete);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f);
    Step(3);
    EXPECT_TRUE(crash->complete) << "the end plays once";
    // Hiding the widget puts activeType back to -1; progression stays as the test set it and has
    // to be cleared by hand.
    widget->SetActive(false);
    EXPECT_EQ(korvan::UICrashEffect::activeType, -1);
    korvan::CrashEffect::progression = 0.0f;
}

// Casts 0 to 7 to the crash type; each of them gives an empty text.
TEST(UICrashMessageText, NoCrashTypeHasAMessage)
{
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(korvan::UICrashMessage::GetCrashMessage(static_cast<korvan::CrashType>(t)), "");
}

} // namespace
