// The run's way in, in the real game process: the splash's animation and
// the tap that opens the front end, the bridge's bar, the Load state's fade
// from black, and the black hold while the course's section pool fills.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "course/WorldBuilder.h"
#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "flow/BridgeScene.h"
#include "flow/FrontEnd.h"
#include "flow/GlobalUI.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "flow/Splash.h"
#include "screens/IntroScreen.h"
#include "screens/SplashScreen.h"
#include "screens/ThemeButton.h"
#include "screens/ThemeSelector.h"
#include "course/ThemeInfo.h"
#include "ui/Fader.h"

namespace korvan {
namespace {

class RunStatesTest : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }
    void TearDown() override { EndSession(); }
    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    static bool InShown(const char* path)
    {
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        engine::GameObject* screens = frontEnd ? frontEnd->GetComponent<FrontEnd>()->screens : nullptr;
        engine::Transform* t = screens ? screens->transform()->Find(path) : nullptr;
        return t && t->gameObject()->activeInHierarchy();
    }
};

TEST_F(RunStatesTest, TheSplashAnimatesThenHomeWaitsForATapOnTheFirstVisit)
{
    Splash* splash = engine::GameObject::FindObjectOfType<Splash>();
    ASSERT_TRUE(splash);
    ASSERT_TRUE(splash->animator()) << "the splash animation is the scene's animation controller";
    ASSERT_TRUE(StepUntil([splash] { return splash->animationStarted(); }, 60 * 5, false));
    EXPECT_TRUE(splash->animator()->enabled());
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 10, false));
    EXPECT_TRUE(GlobalUI::hasInstance()) << "the overlay outlives the splash";

    // Without a tap the front end stays on the splash screen.
    StepUntil([] { return false; }, 90, false);
    EXPECT_TRUE(InShown("Home/Splash"));
    EXPECT_FALSE(InShown("Home/Front"));
    EXPECT_FALSE(SplashScreen::hasShown);
    engine::GameObject* screens = engine::GameObject::Find("FrontEnd")->GetComponent<FrontEnd>()->screens;
    ClickElement(*screens->transform(), "Home/Splash/Back");
    EXPECT_TRUE(InShown("Home/Front"));
    EXPECT_TRUE(SplashScreen::hasShown);
    EXPECT_EQ(Scene(), "Home") << "the tap that passes the splash screen starts no run";

    // Once the camera has glided in, a tap on the stage's rider opens the
    // Me screen and starts no run either.
    StepUntil([] { return false; }, 90, false);
    engine::GameObject* stage = engine::GameObject::Find("HomeModels");
    ASSERT_TRUE(stage && engine::Camera::main());
    const glm::vec3 p = engine::Camera::main()->WorldToScreenPoint(stage->transform()->position() + glm::vec3(0, 1, 0));
    const uint64_t at = input().frame();
    input().AtFrame(at + 1).MouseMove({p.x, p.y}).AtFrame(at + 2).MouseDown(0).AtFrame(at + 3).MouseUp(0);
    StepUntil([] { return false; }, 5, false);
    EXPECT_TRUE(InShown("Me"));
    EXPECT_FALSE(InShown("Home/Front"));
    StepUntil([] { return false; }, 30, false);
    EXPECT_EQ(Scene(), "Home");
    SplashScreen::ResetStatics();
}

// The bridge's bar: capped at 0.9 as the load starts, rising two bars a
// second, set full before the game scene is let in.
TEST_F(RunStatesTest, TheBridgeBarRisesAtTwiceTheSplashSpeedAndIsFullBeforeTheGameScene)
{
    std::vector<float> fills, targets, steps;
    bool sawRelease = false;
    float lastFill = 0.0f;
    ASSERT_TRUE(StepUntil([&] {
        if (BridgeScene* bridge = engine::GameObject::FindObjectOfType<BridgeScene>()) {
            fills.push_back(bridge->fill());
            targets.push_back(bridge->fillTarget);
            steps.push_back(engine::Time::DeltaTime());
            sawRelease = sawRelease || bridge->released();
            lastFill = bridge->fill();
        }
        return Scene() == "Level";
    }, 60 * 30));
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(*std::max_element(targets.begin(), targets.end()), 1.0f);
    int fullSteps = 0;
    for (size_t i = 1; i < fills.size(); ++i) {
        const float rise = fills[i] - fills[i - 1];
        // The one jump allowed: the bar set full once the load is built.
        if (fills[i] == 1.0f && targets[i] == 1.0f)
            continue;
        EXPECT_GE(targets[i], BridgeScene::LOAD_CAP) << "capped at 0.9 from the load's start";
        EXPECT_LE(rise, 2.0f * steps[i] + 1e-4f) << i;
        EXPECT_LE(fills[i], targets[i]);
        fullSteps += std::abs(rise - 2.0f * steps[i]) < 1e-4f ? 1 : 0;
    }
    EXPECT_GT(fullSteps, 0) << "the bar rises two bars a second while below its target";
    EXPECT_EQ(lastFill, 1.0f) << "full before the game scene is let in";
    (void)sawRelease;
}

// A run straight into play (restarted: no intro) before the section pool is
// ready is held black until the pool is built, then the screen clears; the
// Load state fades the picture in from black as it hands over.
TEST_F(RunStatesTest, PlayBeforeThePoolIsReadyIsHeldBlackAndLoadFadesInFromBlack)
{
    RunStateMachine::restartedLevel = true;
    bool fadingInAtHandOver = false, heldBlack = false, blackWhileHeld = true, setUpBeforePool = false;
    LevelState firstAfterLoad = LevelState::None;
    const auto token = RunStateMachine::onStateChanged.Subscribe([&](LevelState s) {
        if (firstAfterLoad == LevelState::None && s != LevelState::Load) {
            firstAfterLoad = s;
            fadingInAtHandOver = Fader::instance && Fader::instance->fadeInProgress && Fader::instance->fadeIn;
        }
    });
    ASSERT_TRUE(StepUntil([&] {
        RunStateMachine* run = RunStateMachine::instance;
        if (run && run->heldBlack()) {
            heldBlack = true;
            const engine::Image* image = Fader::instance ? Fader::instance->image() : nullptr;
            blackWhileHeld = blackWhileHeld && image && image->enabled() && image->color().a >= 1.0f;
        }
        if (run && run->gameStarted && run->builder() && !run->builder()->hasSectionPools())
            setUpBeforePool = true;
        return run && run->gameStarted && !run->heldBlack();
    }, 60 * 40));
    RunStateMachine::onStateChanged.Unsubscribe(token);
    EXPECT_EQ(firstAfterLoad, LevelState::Intro);
    EXPECT_TRUE(fadingInAtHandOver) << "the session begins with a fade from black";
    EXPECT_TRUE(heldBlack) << "the first run's pool is built after the hand-over";
    EXPECT_TRUE(blackWhileHeld);
    EXPECT_FALSE(setUpBeforePool) << "the run is set up only once the pool is ready";
    const engine::Image* image = Fader::instance ? Fader::instance->image() : nullptr;
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->enabled() && image->color().a > 0.0f) << "clear once the pool is ready";
    EXPECT_TRUE(RunStateMachine::instance->introSkipped);
    EXPECT_FALSE(RunScreens::instance->intro()->gameObject()->activeSelf());
}

// The front screen's theme selector lists the other active themes; one
// picked becomes the player's theme and the scene is loaded again on it.
TEST_F(RunStatesTest, PickingAThemeStoresItAndReloadsTheSceneOnIt)
{
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 10, false));
    engine::GameObject* screens = engine::GameObject::Find("FrontEnd")->GetComponent<FrontEnd>()->screens;
    ClickElement(*screens->transform(), "Home/Splash/Back");
    StepUntil([] { return false; }, 40, false);
    ASSERT_TRUE(InShown("Home/Front/Themes/Current"));
    EXPECT_FALSE(InShown("Home/Front/Themes/List"));
    ClickElement(*screens->transform(), "Home/Front/Themes/Current");
    ASSERT_TRUE(InShown("Home/Front/Themes/List")) << "the current theme's button opens the list";
    // The themes' icons come in the background.
    auto* icon = screens->transform()->Find("Home/Front/Themes/Current/Info/Icon")->gameObject()->GetComponent<engine::Image>();
    ASSERT_TRUE(icon);
    for (int i = 0; i < 500 && !(icon->enabled() && icon->image()); ++i) {
        StepUntil([] { return false; }, 1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(icon->enabled() && icon->image());
    auto* selector = screens->transform()->Find("Home/Front/Themes")->gameObject()->GetComponent<ThemeSelector>();
    ASSERT_TRUE(selector);
    const int before = ThemeInfo::currentIndex();
    ASSERT_FALSE(selector->buttons.empty());
    for (ThemeButton* b : selector->buttons)
        EXPECT_NE(b->themeIndex(), before) << "the current theme is not listed";
    ThemeButton* pick = selector->buttons.front();
    const int wanted = pick->themeIndex();
    engine::Transform* entry = nullptr;
    for (size_t c = 0; c < selector->themeList->transform()->childCount(); ++c)
        if (selector->themeList->transform()->GetChild(c)->gameObject() == pick->gameObject())
            entry = selector->themeList->transform()->GetChild(c);
    ASSERT_TRUE(entry);
    const glm::vec2 centre = CentreOf(*entry);
    const uint64_t at = input().frame();
    input().AtFrame(at + 1).MouseMove(centre).AtFrame(at + 2).MouseDown(0).AtFrame(at + 3).MouseUp(0);
    const FrontEnd* oldFrontEnd = engine::GameObject::Find("FrontEnd")->GetComponent<FrontEnd>();
    ASSERT_TRUE(StepUntil([oldFrontEnd] {
        engine::GameObject* fe = engine::GameObject::Find("FrontEnd");
        return fe && fe->GetComponent<FrontEnd>() != oldFrontEnd;
    }, 60 * 3, false)) << "the scene is loaded again";
    EXPECT_EQ(Scene(), "Home");
    EXPECT_EQ(ThemeInfo::currentIndex(), wanted);
    EXPECT_EQ(ThemeInfo::GetThemePreference(), wanted) << "kept as the player's theme";
    ThemeInfo::SetThemePreference(before);
    ThemeInfo::SetTheme(before);
    SplashScreen::ResetStatics();
}

} // namespace
} // namespace korvan
