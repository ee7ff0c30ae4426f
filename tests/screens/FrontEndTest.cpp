/*
 * Tests the front end's screens: moves between places on the home plate, tabs, the version
 * lockout, the home stage, the camera glide between tabs and server popups. Small rules are
 * checked as plain functions. Most screens are built from bare objects whose names the components
 * look up, and the last fixture loads the shipped layout. Objects are mostly kept inactive until
 * their children and fields are in place, because the components look for them on activation.
 * Start, store and deep link actions go through static hooks, which the tests fill with counters
 * and empty again.
 */
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "online/ZindleMessages.h"

#include <algorithm>
#include <vector>

#include "core/GameManager.h"
#include "core/Global.h"
#include "engine/animation/Gradient.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "screens/HomeMainScreen.h"
#include "screens/HomeManager.h"
#include "screens/HomeModels.h"
#include "shop/BoardSkin.h"
#include "shop/Costume.h"
#include "screens/FrontScreen.h"
#include "core/GameManager.h"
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
    // A null home trigger marks the move that needs no animation, since the plate is there
    // already.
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
        // The same trigger is used from each place, the wheel itself included.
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
    // The match is case-sensitive: "xBoard" contains "Board" but "snowboard" doesn't, so it falls
    // to the costumes tab like other ids.
    EXPECT_EQ(FrontScreen::MeTabForPrize("snowboard"), static_cast<int>(MeScreen::Screen::Costumes));
    EXPECT_EQ(FrontScreen::MeTabForPrize("Costume_Hat"), static_cast<int>(MeScreen::Screen::Costumes));
}

TEST(BoardLift, NegativeDeckLiftsByTheTrucksOnly)
{
    // A negative deck height counts as 0, leaving the trucks' 0.1. A positive one is added: 0.05 +
    // 0.1 = 0.15.
    EXPECT_FLOAT_EQ(korvan::HomeScreen::BoardLift(-0.2f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(korvan::HomeScreen::BoardLift(0.05f, 0.1f), 0.15f);
}

class FrontEnd : public screenstest::ScreensFixture {
protected:
    void TearDown() override
    {
        // These hooks and the lock flag are static. The lambdas set in the tests refer to local
        // counters, so they must not stay behind.
        korvan::FrontScreen::startGame.Set(nullptr);
        korvan::HomeScreen::openStorePage.Set(nullptr);
        korvan::GameManager::gameVersionLocked = false;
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
    // Kept inactive until the children exist, so FrontScreen finds its tabs and notification area
    // when it wakes.
    go->SetActive(false);
    auto* tabs = Child(go, "Tabs");
    auto* play = Child(tabs, "Play", true);
    auto* area = Child(go, "NotificationArea");
    auto* front = go->AddComponent<korvan::FrontScreen>();
    go->SetActive(true);
    EXPECT_FALSE(area->activeSelf()) << "no notifications before the tutorial is done";
    play->GetComponent<engine::Button>()->onClick().Invoke();
    // Leaves the screen by hand right after the press. The count of one shows that press and exit
    // together start the game a single time.
    front->Exit();
    EXPECT_EQ(started, 1);
}

TEST_F(FrontEnd, MeTabsShowExactlyTheirPlate)
{
    auto* go = engine::GameObject::Create("Me");
    go->SetActive(false);
    auto* tabs = Child(go, "Tabs");
    std::vector<engine::GameObject*> plates;
    // Tabs and screens are both created under SCREEN_NAMES, which is how MeScreen pairs them. It
    // also makes plates[i] belong to screen i.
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
    // Boosts is the third name, index 2, so the plate at index 2 must be the one that lights up.
    EXPECT_EQ(me->current, 2);
    EXPECT_FALSE(plates[0]->activeSelf());
    EXPECT_TRUE(plates[2]->activeSelf());
}

TEST_F(FrontEnd, LockedVersionShowsTheLockoutLeadingToTheStore)
{
    korvan::GameManager::gameVersionLocked = true;
    int storeOpened = 0;
    korvan::HomeScreen::openStorePage.Set([&storeOpened] { ++storeOpened; });
    auto* go = engine::GameObject::Create("Home");
    go->SetActive(false);
    auto* lockout = Child(go, "Lockout", true);
    // Hidden beforehand, so that HomeScreen alone can be what shows it.
    lockout->SetActive(false);
    go->AddComponent<korvan::HomeScreen>();
    go->SetActive(true);
    EXPECT_TRUE(lockout->activeSelf());
    lockout->GetComponent<engine::Button>()->onClick().Invoke();
    EXPECT_EQ(storeOpened, 1);
}

} // namespace

namespace {

TEST(HomeStage, CloudsAndBackgroundOnlyAbove1024MB)
{
    EXPECT_FALSE(korvan::HomeManager::ShowsRichStage(512));
    // The limit itself is excluded: exactly 1024 MB still gets the plain stage.
    EXPECT_FALSE(korvan::HomeManager::ShowsRichStage(1024));
    EXPECT_TRUE(korvan::HomeManager::ShowsRichStage(1025));
}

TEST(HomeStage, GroundGradientRunsFromTheNearEdgeToTheFarOne)
{
    auto ground = engine::Primitives::Plane(10.0f, 4);
    // White leaves the gradient's colour as it is, so a single grey vertex is enough to show that
    // the two are multiplied.
    std::vector<engine::Color32> shaded(ground->vertices().size(), engine::Color32(255, 255, 255, 255));
    shaded[0] = engine::Color32(128, 128, 128, 255); // baked shade stays under the tint
    ground->SetColors32(shaded);
    engine::Gradient gradient;
    // Red at 0 and blue at 1, so a vertex at position t should have red 1 - t and blue t.
    gradient.SetKeys({{engine::Color(1, 0, 0, 1), 0.0f}, {engine::Color(0, 0, 1, 1), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    korvan::HomeManager::ApplyGroundGradient(*ground, gradient);
    // Start values far outside the plane, so the first vertex replaces both.
    float nearZ = 1e9f, farZ = -1e9f;
    for (const glm::vec3& v : ground->vertices()) {
        nearZ = std::min(nearZ, v.z);
        farZ = std::max(farZ, v.z);
    }
    for (size_t i = 0; i < ground->vertices().size(); ++i) {
        const float t = (ground->vertices()[i].z - nearZ) / (farZ - nearZ);
        // The grey vertex expects about half: 128 / 255 is roughly 0.502, so its red is (1 - t)
        // times that.
        const float shade = i == 0 ? 128.0f / 255.0f : 1.0f;
        const engine::Color32 c = ground->colors32()[i];
        // One step of an 8-bit channel is about 0.004, so 0.01 allows for rounding in the gradient
        // and in the shade.
        EXPECT_NEAR(c.r / 255.0f, (1.0f - t) * shade, 0.01f) << i;
        EXPECT_NEAR(c.b / 255.0f, t * shade, 0.01f) << i;
    }
}

// The stage models from the shipped rider body and board parts.
class HomeStageModels : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        // Cached assets may come from an earlier test with other content, so they are dropped
        // after the content root is set.
        korvan::Global::ResetCachesForTesting();
        engine::GltfImporter::Install();
    }
};

TEST_F(HomeStageModels, RiderOnTheSavedBoardFollowsTheSelectionAndLiftsTheBoard)
{
    auto* homeObject = engine::GameObject::Create("Home");
    // The home screen exists before the stage, which then hands over its board as the preview, as
    // checked after the first frame.
    auto* home = homeObject->AddComponent<korvan::HomeScreen>();
    auto* models = engine::GameObject::Create("HomeModels")->AddComponent<korvan::HomeModels>();
    ASSERT_TRUE(models->costume) << "the rider body is on the stage";
    ASSERT_TRUE(models->board);
    EXPECT_TRUE(models->costume->bones.has_value()) << "dressed in the saved costume";
    ASSERT_TRUE(models->board->deckObj) << "the saved deck is built";
    Step();
    EXPECT_EQ(home->boardPreview, models->board->transform()) << "the stage board is the home screen's preview";
    const float lift = korvan::HomeScreen::BoardLift(models->board->deck.height, models->board->trucks.height);
    // Measured from the home screen's zero position, so the check holds wherever the stage stands.
    EXPECT_NEAR(models->board->transform()->position().y - home->boardZeroPos.y, lift, 1e-4f);

    // Another deck chosen elsewhere (the Me screen, a present): the stage follows on the next frame.
    const std::string before = models->board->deck.ID;
    // Picks a deck that differs from the current one: 1 if deck 0 is chosen, otherwise 0.
    const int32_t other = korvan::GameData::GetBoardPart(korvan::BoardSkin::Deck) == 0 ? 1 : 0;
    korvan::GameData::SetBoardPart(other, korvan::BoardSkin::Deck);
    Step();
    EXPECT_NE(models->board->deck.ID, before);
    // Worked out again from the new parts, as the lift depends on the deck's height.
    const float newLift = korvan::HomeScreen::BoardLift(models->board->deck.height, models->board->trucks.height);
    EXPECT_NEAR(models->board->transform()->position().y - home->boardZeroPos.y, newLift, 1e-4f);
    engine::Object::Destroy(models->gameObject());
    // The destroyed stage clears its hooks during this frame. A hook left set would call into an
    // object that is gone.
    Step();
    EXPECT_FALSE(korvan::HomeScreen::refreshBoard.IsSet()) << "the hooks go with the stage";
}

} // namespace

namespace {

// The tabbed front end over a camera rig of five places (each with one sub-view).
class TabbedFront : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        auto* rig = engine::GameObject::Create("CamRig");
        // Runs up to and including SCREEN_COUNT, because the main view needs a place besides the
        // tabs.
        for (int i = 0; i <= korvan::HomeMainScreen::SCREEN_COUNT; ++i) {
            auto* place = engine::GameObject::Create("Place" + std::to_string(i), rig->transform());
            // Place i lies at x = 10 * i and y = 2, with its sub-view at the same x but y = 5. A
            // camera position therefore tells both the screen and the view.
            place->transform()->SetPosition({10.0f * static_cast<float>(i), 2.0f, 0.0f});
            auto* sub = engine::GameObject::Create("Sub", place->transform());
            sub->transform()->SetPosition({10.0f * static_cast<float>(i), 5.0f, 0.0f});
        }
        camera = engine::GameObject::Create("Camera")->transform();
        auto* root = engine::GameObject::Create("Front");
        root->SetActive(false);
        auto* home = Child("HomeUI", root);
        auto* select = Child("ScreenSelect", home);
        for (int i = 0; i < 4; ++i)
            Button("Screen" + std::to_string(i), select);
        play = Button("Play", home);
        auto* screensUI = Child("ScreensUI", root);
        // The tab part starts hidden, as the front end opens on the main view.
        screensUI->SetActive(false);
        auto* screens = Child("Screens", screensUI);
        for (int i = 0; i < 4; ++i)
            Child("Tab" + std::to_string(i), screens);
        auto* tabs = Child("Tabs", screensUI);
        Child("ScreenIndicator", tabs);
        // Tabs sit 100 apart, so the indicator's x divided by 100 gives the chosen tab.
        for (int i = 0; i < 4; ++i)
            Button("Tab" + std::to_string(i), tabs)->GetComponent<engine::RectTransform>()->SetAnchoredPosition(
                {100.0f * static_cast<float>(i), 0.0f});
        back = Button("BackToMain", screensUI);
        front = root->AddComponent<korvan::HomeMainScreen>();
        front->sceneCameraXForm = camera;
        // Static and changed by each front end that opens, so it is set before activation to start
        // on the main view.
        korvan::HomeMainScreen::openScreenIndex = korvan::HomeMainScreen::MAIN_VIEW;
        root->SetActive(true);
        korvan::FrontScreen::startGame.Set([this] { ++started; });
    }
    void TearDown() override
    {
        korvan::FrontScreen::startGame.Set(nullptr);
        ScreensFixture::TearDown();
    }
    engine::GameObject* Child(const std::string& name, engine::GameObject* parent)
    {
        auto* go = engine::GameObject::Create(name, parent->transform());
        go->AddComponent<engine::RectTransform>();
        return go;
    }
    engine::GameObject* Button(const std::string& name, engine::GameObject* parent)
    {
        auto* go = Child(name, parent);
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Button>();
        return go;
    }
    void Press(engine::GameObject* button) { button->GetComponent<engine::Button>()->onClick().Invoke(); }

    korvan::HomeMainScreen* front = nullptr;
    engine::Transform* camera = nullptr;
    engine::GameObject* play = nullptr;
    engine::GameObject* back = nullptr;
    int started = 0;
};

TEST_F(TabbedFront, ScreenButtonsGlideTheCameraToTheirPlaceAndBack)
{
    EXPECT_EQ(front->currentScreenIndex, korvan::HomeMainScreen::MAIN_VIEW);
    EXPECT_EQ(korvan::HomeMainScreen::openScreenIndex, 1) << "the next one opens on the first tab";
    for (engine::GameObject* screen : front->screens)
        EXPECT_FALSE(screen->activeSelf());
    // The third button, index 2, which belongs to Screen2 and the place at x = 20.
    Press(front->homeUI->transform()->Find("ScreenSelect")->GetChild(2)->gameObject());
    EXPECT_FALSE(front->homeUI->activeSelf());
    EXPECT_TRUE(front->screensUI->activeSelf());
    EXPECT_TRUE(front->screens[2]->activeSelf());
    int completed = 0;
    // The press has already chosen this screen; asking again attaches a callback to the arrival.
    front->GoToScreen(2, [&] { ++completed; });
    // After 30 frames the camera must be strictly between 0 and 20, which rules out a jump. The 40
    // frames that follow let it arrive.
    Step(30);
    EXPECT_GT(camera->position().x, 0.0f);
    EXPECT_LT(camera->position().x, 20.0f) << "still on its way";
    Step(40);
    EXPECT_NEAR(camera->position().x, 20.0f, 1e-3f) << "at rest on the place";
    EXPECT_NEAR(camera->position().y, 2.0f, 1e-3f);
    EXPECT_EQ(completed, 1);
    EXPECT_NEAR(front->currentTabIndicator->position().x, 200.0f, 1e-3f) << "the indicator moved to the tab";

    // A sub-view moves the camera within the same screen.
    front->GoToScreenSubView(1, nullptr);
    Step(70);
    EXPECT_NEAR(camera->position().y, 5.0f, 1e-3f);
    EXPECT_EQ(completed, 1) << "the callback runs once";

    // Another tab swaps the screens; Back returns to the main view.
    Press(front->tabs[0]->gameObject());
    EXPECT_FALSE(front->screens[2]->activeSelf());
    EXPECT_TRUE(front->screens[0]->activeSelf());
    Press(back);
    EXPECT_TRUE(front->homeUI->activeSelf());
    EXPECT_FALSE(front->screens[0]->activeSelf());
    EXPECT_EQ(front->currentScreenIndex, korvan::HomeMainScreen::MAIN_VIEW);
    Press(play);
    EXPECT_EQ(started, 1);
}

} // namespace

namespace {

// The front screen of the shipped layout shows a server message's popup
// only while it is shown itself; OK closes it.
class FrontFromLayout : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        std::string error;
        engine::GameObject* layout = engine::Templates::Load("Korvan/UI/Home", &error);
        // A failed assertion in SetUp keeps the test body from running, so screens is not used
        // while null.
        ASSERT_TRUE(layout) << error;
        screens = engine::Instantiate(layout, canvasObject->transform());
        screens->SetActive(true);
        Step();
    }
    void TearDown() override
    {
        ScreensFixture::TearDown();
        // Templates are kept in a static store; they are cleared after the fixture has torn down
        // its scene.
        engine::Templates::Clear();
    }
    engine::GameObject* screens = nullptr;
};

TEST_F(FrontFromLayout, ServerPopupShowsOnlyOnTheFrontScreen)
{
    engine::GameObject* popup = screens->transform()->Find("Home/Front/NotificationDialog")->gameObject();
    // A precondition: the popup depends on the front screen being visible, so a hidden one would
    // make the checks below fail for another reason.
    ASSERT_TRUE(screens->transform()->Find("Home/Front")->gameObject()->activeInHierarchy());
    EXPECT_FALSE(popup->activeSelf());
    // A message's popup: its header, body and one labelled button, whose
    // action runs when it closes the popup, then the close action.
    std::vector<std::string> ran_;
    korvan::ZindleMessages::Popup message;
    message.head = "Hello";
    message.body = "News";
    // The button list is optional, so it has to be created before anything can be added.
    message.buttons.emplace();
    message.buttons->push_back({"OK", [&] { ran_.push_back("OK"); }});
    message.onAbort = [&] { ran_.push_back("abort"); };
    message.onClose = [&] { ran_.push_back("close"); };
    korvan::ZindleMessages::ShowPopup(message);
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(popup->transform()->Find("Dialog/Header/HeaderText")->gameObject()->GetComponent<engine::Text>()->text(), "Hello");
    EXPECT_TRUE(popup->transform()->Find("Dialog/Buttons/Button0")->gameObject()->activeSelf());
    // The message brings one button, so the layout's second one is hidden.
    EXPECT_FALSE(popup->transform()->Find("Dialog/Buttons/Button1")->gameObject()->activeSelf());
    popup->transform()->Find("Dialog/Buttons/Button0")->gameObject()->GetComponent<engine::Button>()->onClick().Invoke();
    Step();
    EXPECT_FALSE(popup->activeSelf()) << "OK closes it";
    // The button's own action comes first, then the close action. The abort action is not run when
    // the popup closes through a button.
    EXPECT_EQ(ran_, (std::vector<std::string>{"OK", "close"}));
    // Away from the front screen the message is not shown.
    korvan::ScreenManagerMain::instance->Open(static_cast<int>(korvan::ScreenManagerMain::Screen::Me), -1);
    // The same message that was shown before, so the change of screen is what makes the
    // difference.
    korvan::ZindleMessages::ShowPopup(message);
    EXPECT_FALSE(popup->activeSelf());
    int ran = 0;
    korvan::FrontScreen::runPendingDeepLinks.Set([&] { ++ran; });
    Step(2);
    korvan::FrontScreen::runPendingDeepLinks.Set(nullptr);
    // Two frames give at least two runs; a lower bound leaves room for one more run outside those
    // frames.
    EXPECT_GE(ran, 2) << "the Me screen runs pending deep links each frame";
}

} // namespace
