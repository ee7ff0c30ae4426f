// The framework's small components as the shipped front-end layout places
// them: the maker's page lists its games in a gamepad-scrolled view, the
// restore button darkens while a restore runs, the splash prompt blinks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "core/Global.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/AxisEventData.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "screens/HomeScreen.h"
#include "course/WorldBuilder.h"
#include "engine/ui/Text.h"
#include "screens/SettingsScreen.h"
#include "screens/UIDebug.h"
#include "screens/ZindleScreen.h"
#include "ui/DimButtonHierarchy.h"
#include "ui/ScreenManagerMain.h"
#include "ui/ZindleScrollRect.h"

namespace {

using korvan::HomeScreen;
using korvan::ScreenManagerMain;

// Loads the shipped home template under a canvas, so these tests exercise the real layout and its
// node paths. Renaming or moving a node in the template breaks the paths used below.
class LayoutPieces : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
        // The global object, event system and canvas are created before the template is
        // instantiated, so its components find them when they start.
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* events = engine::GameObject::Create("EventSystem");
        events->AddComponent<engine::EventSystem>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        std::string error;
        engine::GameObject* tmpl = engine::Templates::Load("Korvan/UI/Home", &error);
        // A fatal failure here makes the test framework skip the test body, but TearDown still
        // runs.
        ASSERT_TRUE(tmpl) << error;
        home = engine::Instantiate(tmpl, canvasObject->transform());
        home->SetActive(true);
        Step(2);
        ASSERT_TRUE(ScreenManagerMain::instance);
    }
    void TearDown() override
    {
        // Tests install lambdas that capture their own locals by reference. Both hooks are static,
        // so they are cleared before anything can call into a finished test.
        korvan::SettingsScreen::restorePurchases.Set(nullptr);
        korvan::ZindleScreen::openUrl.Set(nullptr);
        ScreensFixture::TearDown();
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    // Opens one of the home screen's pages and runs two frames so that the change has taken effect
    // before the test looks at it.
    void OpenHome(HomeScreen::Screen sub)
    {
        ScreenManagerMain::instance->Open(0, static_cast<int>(sub));
        Step(2);
    }
    // Finds a component by its node path below the template's root. A missing node is recorded as
    // a failure without stopping the test and gives null, so callers assert on the result before
    // using it.
    template <class T>
    T* At(const char* path)
    {
        engine::Transform* t = home->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    engine::GameObject* home = nullptr;
};

TEST_F(LayoutPieces, TheMakersPageListsItsGamesInAViewTheGamepadScrolls)
{
    std::vector<std::string> opened;
    // Collects the addresses instead of opening them.
    korvan::ZindleScreen::openUrl.Set([&opened](const std::string& url) { opened.push_back(url); });
    OpenHome(HomeScreen::Screen::Zindle);
    auto* view = At<korvan::ZindleScrollRect>("Home/Zindle/Scroll View");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->vertical());
    EXPECT_FALSE(view->horizontal());
    // Every entry opens its game's page.
    for (const auto& game : korvan::ZindleScreen::games) {
        // The game's code doubles as the name of its list entry, so a game added to the table also
        // needs a node in the layout.
        auto* entry = At<engine::Button>((std::string("Home/Zindle/Scroll View/Viewport/Content/") + game.code).c_str());
        ASSERT_TRUE(entry) << game.code;
        entry->onClick().Invoke();
    }
    // One address per click: an entry with no handler, or with two, makes the counts differ.
    ASSERT_EQ(opened.size(), korvan::ZindleScreen::games.size());
    EXPECT_EQ(opened.front(), korvan::ZindleScreen::games.front().storeUrl);

    // The list is taller than the view: moves scroll it (up from the bottom).
    view->SetNormalizedPosition(glm::vec2(0.0f, 0.0f));
    engine::AxisEventData move(engine::EventSystem::current());
    move.moveVector = {0.0f, 1.0f};
    move.moveDir = engine::MoveDirection::Up;
    view->OnMove(move);
    Step(3);
    // The position was set to 0, the bottom, so a value clearly above 0 shows that the upward move
    // scrolled the list. Three frames give the scrolling time to act.
    EXPECT_GT(view->verticalNormalizedPosition(), 0.01f);
}

TEST_F(LayoutPieces, TheRestoreButtonDarkensUntilTheStoreAnswers)
{
    std::function<void(bool)> answer;
    // Keeps the store's callback unanswered, which holds the restore in its running state for as
    // long as the test needs.
    korvan::SettingsScreen::restorePurchases.Set([&answer](std::function<void(bool)> done) { answer = std::move(done); });
    OpenHome(HomeScreen::Screen::Settings);
    auto* button = At<engine::Button>("Home/Settings/Grid/RestorePurchases");
    auto* image = At<engine::Image>("Home/Settings/Grid/RestorePurchases");
    ASSERT_TRUE(button && image);
    ASSERT_TRUE(At<korvan::DimButtonHierarchy>("Home/Settings/Grid/RestorePurchases"));
    const engine::Color start = image->color();
    button->onClick().Invoke();
    Step(2);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(button->IsInteractable());
    // The colour is scaled by the dim factor, while the alpha checked next stays full: the button
    // gets darker, not more transparent.
    EXPECT_NEAR(image->color().r, start.r * korvan::DimButtonHierarchy::DIM, 1e-4f);
    EXPECT_FLOAT_EQ(image->color().a, 1.0f);
    // A failed restore must also release the button and bring back its exact starting colour.
    answer(false);
    Step(2);
    EXPECT_TRUE(button->IsInteractable());
    EXPECT_FLOAT_EQ(image->color().r, start.r);
    EXPECT_FLOAT_EQ(image->color().a, start.a);
}

TEST_F(LayoutPieces, TheSplashPromptBlinks)
{
    OpenHome(HomeScreen::Screen::Splash);
    engine::Transform* label = home->transform()->Find("Home/Splash/Back/Label");
    ASSERT_TRUE(label);
    int changes = 0;
    bool last = label->gameObject()->activeSelf();
    for (int i = 0; i < 120; ++i) { // two seconds
        Step();
        // Counts the switches between shown and hidden. Three within 120 frames rule out a label
        // that merely appears or disappears once.
        if (label->gameObject()->activeSelf() != last) {
            ++changes;
            last = !last;
        }
    }
    EXPECT_GE(changes, 3);
}

} // namespace

namespace {

// Needs only the base fixture; the test loads its own template, which is dropped again afterwards.
class HudPieces : public screenstest::ScreensFixture {
protected:
    void TearDown() override
    {
        ScreensFixture::TearDown();
        engine::Templates::Clear();
    }
};

// Written to hold in both kinds of build: the readout's visibility must equal the build's
// constant, and its lines are read only where it is shown.
TEST_F(HudPieces, TheDeveloperReadoutShowsInDebugBuildsOnly)
{
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>();
    std::string error;
    engine::GameObject* tmpl = engine::Templates::Load("Korvan/UI/HUD", &error);
    ASSERT_TRUE(tmpl) << error;
    engine::GameObject* hud = engine::Instantiate(tmpl, canvasObject->transform());
    hud->SetActive(true);
    // Gives the readout time to fill in its lines before they are read.
    Step(40);
    engine::Transform* readout = hud->transform()->Find("Debug");
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->gameObject()->activeSelf(), korvan::UIDebug::SHOWN);
    if (!korvan::UIDebug::SHOWN)
        return;
    auto text = [readout](const char* line) {
        return readout->Find(line)->gameObject()->GetComponent<engine::Text>()->text();
    };
    EXPECT_EQ(text("Section"), "None"); // no rider in the run
    EXPECT_EQ(text("Seed"), "Seed: " + std::to_string(korvan::WorldBuilder::rngSeed));
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the prefix. The speed itself is left open.
    EXPECT_EQ(text("Speed").rfind("Speed: ", 0), 0u);
    const std::string fps = text("FPS");
    EXPECT_GE(fps.size(), 4u);
    // The frame rate varies from run to run, so only the four-character ending is compared.
    EXPECT_EQ(fps.substr(fps.size() - 4), " FPS");
}

} // namespace
