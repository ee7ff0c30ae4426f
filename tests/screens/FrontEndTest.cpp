#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "screens/FrontScreen.h"
#include "screens/HomeScreen.h"
#include "screens/MeScreen.h"
#include "screens/PlateAnimatorController.h"
#include "ScreenTestSupport.h"
#include "ui/ScreenManagerMain.h"

namespace {

using korvan::PlateAnimatorController;
using Location = PlateAnimatorController::Location;

TEST(PlateMoves, TriggerTable)
{
    struct Case {
        Location from;
        const char* home;
        const char* wheel;
    } cases[] = {
        {Location::Splash, "FromSplash", "ToWheel"},
        {Location::Home, nullptr, "ToWheel"},
        {Location::Costume, "ToHome", "ToWheel"},
        {Location::Wheel, "FromWheel", "ToWheel"},
    };
    for (const auto& c : cases) {
        auto home = PlateAnimatorController::ToHome(c.from);
        EXPECT_EQ(home.to, Location::Home);
        if (c.home)
            EXPECT_STREQ(home.trigger, c.home);
        else
            EXPECT_EQ(home.trigger, nullptr) << "already home: nothing fires";
        EXPECT_STREQ(PlateAnimatorController::ToWheel(c.from).trigger, c.wheel);
        EXPECT_EQ(PlateAnimatorController::ToCustomise(c.from).to, Location::Costume);
    }
}

TEST(PrizeRouting, BoardAnywhereInTheIdOpensBoards)
{
    using korvan::FrontScreen;
    using korvan::MeScreen;
    EXPECT_EQ(FrontScreen::MeTabForPrize("SpecialBoard_3"), static_cast<int>(MeScreen::Screen::Boards));
    EXPECT_EQ(FrontScreen::MeTabForPrize("xBoard"), static_cast<int>(MeScreen::Screen::Boards));
    EXPECT_EQ(FrontScreen::MeTabForPrize("snowboard"), static_cast<int>(MeScreen::Screen::Costumes));
    EXPECT_EQ(FrontScreen::MeTabForPrize("Costume_Hat"), static_cast<int>(MeScreen::Screen::Costumes));
}

TEST(BoardLift, NegativeDeckLiftsByTheTrucksOnly)
{
    EXPECT_FLOAT_EQ(korvan::HomeScreen::BoardLift(-0.2f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(korvan::HomeScreen::BoardLift(0.05f, 0.1f), 0.15f);
}

class FrontEnd : public screenstest::ScreensFixture {
protected:
    void TearDown() override
    {
        korvan::FrontScreen::startGame.Set(nullptr);
        korvan::HomeScreen::openStorePage.Set(nullptr);
        korvan::HomeScreen::versionLocked = false;
        ScreensFixture::TearDown();
    }
    engine::GameObject* Child(engine::GameObject* parent, const char* name, bool button = false)
    {
        auto* go = engine::GameObject::Create(name, parent->transform());
        if (button)
            go->AddComponent<engine::Button>();
        return go;
    }
};

TEST_F(FrontEnd, PlayFadesOutThenStartsTheGameOnce)
{
    int started = 0;
    korvan::FrontScreen::startGame.Set([&started] { ++started; });
    auto* go = engine::GameObject::Create("Front");
    go->SetActive(false);
    auto* tabs = Child(go, "Tabs");
    auto* play = Child(tabs, "Play", true);
    auto* area = Child(go, "NotificationArea");
    auto* front = go->AddComponent<korvan::FrontScreen>();
    go->SetActive(true);
    EXPECT_FALSE(area->activeSelf()) << "no notifications before the tutorial is done";
    play->GetComponent<engine::Button>()->onClick().Invoke();
    front->Exit();
    EXPECT_EQ(started, 1);
}

TEST_F(FrontEnd, MeTabsShowExactlyTheirPlate)
{
    auto* go = engine::GameObject::Create("Me");
    go->SetActive(false);
    auto* tabs = Child(go, "Tabs");
    std::vector<engine::GameObject*> plates;
    for (const char* name : korvan::MeScreen::SCREEN_NAMES) {
        auto* screenObject = Child(go, name);
        screenObject->AddComponent<korvan::FrontScreen>(); // any screen
        plates.push_back(Child(Child(tabs, name, true), "Selected"));
    }
    auto* me = go->AddComponent<korvan::MeScreen>();
    go->SetActive(true);
    EXPECT_TRUE(plates[0]->activeSelf());
    EXPECT_FALSE(plates[1]->activeSelf());
    tabs->transform()->Find("Boosts")->gameObject()->GetComponent<engine::Button>()->onClick().Invoke();
    EXPECT_EQ(me->current, 2);
    EXPECT_FALSE(plates[0]->activeSelf());
    EXPECT_TRUE(plates[2]->activeSelf());
}

TEST_F(FrontEnd, LockedVersionShowsTheLockoutLeadingToTheStore)
{
    korvan::HomeScreen::versionLocked = true;
    int storeOpened = 0;
    korvan::HomeScreen::openStorePage.Set([&storeOpened] { ++storeOpened; });
    auto* go = engine::GameObject::Create("Home");
    go->SetActive(false);
    auto* lockout = Child(go, "Lockout", true);
    lockout->SetActive(false);
    go->AddComponent<korvan::HomeScreen>();
    go->SetActive(true);
    EXPECT_TRUE(lockout->activeSelf());
    lockout->GetComponent<engine::Button>()->onClick().Invoke();
    EXPECT_EQ(storeOpened, 1);
}

} // namespace
