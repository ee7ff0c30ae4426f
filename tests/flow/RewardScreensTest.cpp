// The front end's present page and prize wheels in a whole game process,
// clicked through as a player would (their pictures: RewardScreensRenderTest).
#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "flow/FrontEnd.h"
#include "flow/GameProcessFixture.h"
#include "screens/SplashScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PresentScreen.h"
#include "screens/PrizeWheelScreen.h"
#include "shop/PrizeWheelSpin.h"
#include "shop/RewardChestManager.h"
#include "ui/ScreenManagerMain.h"
#include "engine/base/Clock.h"

namespace korvan {
namespace {

class RewardScreensTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        PrizeWheelSpin::Clear();
        StartSession(4242);
    }
    void TearDown() override
    {
        PrizeWheelSpin::Clear();
        EndSession();
    }

    // Home, past the front end's input grace; the screens' root.
    engine::Transform* ReachHome()
    {
        // A later visit of the process: the front page without the splash's tap.
        SplashScreen::hasShown = true;
        auto inHome = [] { return engine::SceneManager::ActiveScene().name() == "Home"; };
        if (!StepUntil(inHome, 60 * 10, false))
            return nullptr;
        StepUntil([] { return false; }, 40, false);
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        engine::GameObject* screens = frontEnd ? frontEnd->GetComponent<FrontEnd>()->screens : nullptr;
        return screens ? screens->transform() : nullptr;
    }

    static bool Shown(engine::Transform* root, const char* path)
    {
        engine::Transform* t = root->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }

    static std::string TextAt(engine::Transform* root, const char* path)
    {
        engine::Transform* t = root->Find(path);
        auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : std::string();
    }
};

TEST_F(RewardScreensTest, TheDuePresentIsShownOnTheFrontPageOpenedWithItsRevealAndGranted)
{
    GameData::current->presentsCollected = 0; // the first present is due
    SessionTally::Clear();
    const int32_t coins = GameData::GetTotalCoinCount();
    const long opened = SessionTally::Count("presents-opened");
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Shown(root, "Home/Front/PresentIndicator")) << "a due present shows on the front page";

    ClickElement(*root, "Home/Front/PresentIndicator");
    ASSERT_TRUE(Shown(root, "Home/Present/Box"));
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel"));

    const long sounds = SessionTally::Count("animation-events.play-sound");
    ClickElement(*root, "Home/Present/Box");
    // The box's opening animation: its lid pops with a sound, the sparkles
    // go a moment later, and its end reveals the prize.
    EXPECT_EQ(SessionTally::Count("animation-events.play-sound"), sounds + 1);
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel"));
    EXPECT_TRUE(StepUntil([&] { return !Shown(root, "Home/Present/Box/Sparkles"); }, 30, false));
    EXPECT_EQ(SessionTally::Count("animation-events.disable-object"), 1);
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel")) << "the lid is still flying";
    EXPECT_TRUE(StepUntil([&] { return Shown(root, "Home/Present/PrizeLabel"); }, 120, false)) << "the reveal";
    EXPECT_EQ(SessionTally::Count("animation-events.call-event"), 1);
    EXPECT_TRUE(Shown(root, "Home/Present/PrizeLabel/Coin"));
    EXPECT_FALSE(Shown(root, "Home/Present/Box/Lid")) << "the box is open";
    EXPECT_EQ(TextAt(root, "Home/Present/PrizeLabel/Amount"), "100");
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins + 100);
    EXPECT_EQ(SessionTally::Count("presents-opened"), opened + 1);
    EXPECT_FALSE(GameData::EligibleForPresentForDay()) << "the next one is 6 hours away";

    ClickElement(*root, "Home/Present/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));
    EXPECT_FALSE(Shown(root, "Home/Front/PresentIndicator")) << "no present due any more";
}

TEST_F(RewardScreensTest, AWheelIsChosenSpunChargedAndItsPrizeShownAndASpinCutShortLandsAfterARestart)
{
    GameData::AddPresentCoins(1000);
    const int32_t coins = GameData::GetTotalCoinCount();
    const long spins = SessionTally::Count("wheel-spins");
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Normal"));
    EXPECT_EQ(TextAt(root, "PrizeWheel/Normal/SpinCostume/Button/BG/Content/Text"), "150");
    EXPECT_EQ(TextAt(root, "PrizeWheel/Normal/SpinBoard/Button/BG/Content/Text"), "500");

    ClickElement(*root, "PrizeWheel/Normal/SpinCostume/Button");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Prespin"));
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins) << "choosing a wheel charges nothing";
    ClickElement(*root, "PrizeWheel/Prespin/Spin");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Spinning"));
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins - 150) << "charged at launch";
    EXPECT_EQ(SessionTally::Count("wheel-spins"), spins + 1);
    ASSERT_TRUE(PrizeWheelSpin::Pending()) << "the spin is kept from its launch";
    const float promised = PrizeWheelSpin::Pending()->restingAngle;

    // The game stops mid-spin and starts again.
    StepUntil([] { return false; }, 30, false);
    EndSession();
    StartSession(4243);
    root = ReachHome();
    ASSERT_TRUE(root);
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins - 150);
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    ASSERT_TRUE(StepUntil([&] { return Shown(root, "PrizeWheel/PrizeDisplay"); }, 120, false))
        << "the cut-short spin lands and shows its prize";
    ASSERT_TRUE(PrizeWheelScreen::instance);
    const PrizeWheel& wheel = PrizeWheelScreen::instance->wheels[0];
    EXPECT_NEAR(wheel.wheelAngle, promised, 0.01f) << "on the angle it was going to rest at";
    EXPECT_EQ(PrizeWheelScreen::instance->lastPrizeId, wheel.prizes[static_cast<size_t>(wheel.SegmentAt(promised))]);
    EXPECT_FALSE(PrizeWheelSpin::Pending()) << "granted once";
    const int32_t after = GameData::GetTotalCoinCount();
    EXPECT_TRUE(after == coins - 150 || (after == coins && !PrizeWheelScreen::instance->lastOutcome))
        << "charged once, or given back when the segment had nothing to win";

    ClickElement(*root, "PrizeWheel/PrizeDisplay/Close");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Normal")) << "closing without equipping stays on the wheels";
    ClickElement(*root, "PrizeWheel/Normal/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));
}

TEST_F(RewardScreensTest, AFullSpinComesToRestOnItsOwnAndTooFewCoinsLeaveTheWheelUnspun)
{
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    // Too few coins: the note, no spin.
    GameData::SpendCoinsOnPrize(GameData::GetTotalCoinCount());
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    ClickElement(*root, "PrizeWheel/Normal/SpinBoard/Button");
    EXPECT_TRUE(InsufficientFundsDialog::activeSelf()) << "the not-enough-coins popup";
    EXPECT_FALSE(Shown(root, "PrizeWheel/Prespin"));
    ClickElement(*root, "InsufficientFunds/Popup/Dialog/Close");
    EXPECT_FALSE(InsufficientFundsDialog::activeSelf());

    // The daily chest, once ready, opens with its coins.
    RewardChestManager::instance().dailyChest.openDate = engine::Clock::UtcNow() - std::chrono::seconds(1);
    const long chests = SessionTally::Count("chests-opened");
    StepUntil([] { return false; }, 2, false);
    EXPECT_EQ(TextAt(root, "PrizeWheel/Normal/DailyChest/Text"), "Open!");
    ClickElement(*root, "PrizeWheel/Normal/DailyChest");
    ASSERT_TRUE(Shown(root, "PrizeWheel/PrizeDisplay"));
    EXPECT_EQ(TextAt(root, "PrizeWheel/PrizeDisplay/Name"), "+50 coins");
    EXPECT_EQ(GameData::GetTotalCoinCount(), 50);
    EXPECT_EQ(SessionTally::Count("chests-opened"), chests + 1);
    ClickElement(*root, "PrizeWheel/PrizeDisplay/Close");
    EXPECT_EQ(TextAt(root, "PrizeWheel/Normal/DailyChest/Text").substr(0, 3), "23:") << "back in a day";
    ClickElement(*root, "PrizeWheel/Normal/DailyChest");
    EXPECT_EQ(GameData::GetTotalCoinCount(), 50) << "not before it is ready again";

    GameData::SpendCoinsOnPrize(50);

    GameData::AddPresentCoins(500);
    ClickElement(*root, "PrizeWheel/Normal/SpinBoard/Button");
    ClickElement(*root, "PrizeWheel/Prespin/Spin");
    ASSERT_TRUE(StepUntil([&] { return Shown(root, "PrizeWheel/PrizeDisplay"); }, 60 * 30, false));
    const auto& outcome = PrizeWheelScreen::instance->lastOutcome;
    EXPECT_EQ(GameData::GetTotalCoinCount(), outcome ? 0 : 500);
    if (outcome) {
        ClickElement(*root, "PrizeWheel/PrizeDisplay/Equip");
        EXPECT_TRUE(Shown(root, "Me")) << "equipping leaves for the Me screen";
    }
}

// The game over's prize-wheel banner ends the run into the front end opened
// on the wheels; their Back leads to the front page.
TEST_F(RewardScreensTest, TheWheelsReachedFromTheGameOverLeadBackToTheFrontPage)
{
    ScreenManagerMain::SetOpeningTree({static_cast<int>(ScreenManagerMain::Screen::PrizeWheel)});
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Shown(root, "PrizeWheel/Normal"));
    ClickElement(*root, "PrizeWheel/Normal/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));
}

} // namespace
} // namespace korvan
