/*
 * Runs screens on real scene objects with scripted key input and counts their refreshes to see
 * which ones really opened. ScreenManager opens children by index and hands a second index on to a
 * child that is itself a manager, UIScreenManager finds screens by type, and ScreenManagerMain
 * picks its opening path when its object is activated. Hiding is immediate for a plain screen but
 * waits for the tweens of a tweened one. The fixture owns the input and resets the static state
 * that would otherwise leak from one test into the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameData.h"
#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/NullInput.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenManagerMain.h"
#include "ui/TweenScale.h"
#include "ui/UIScreenManager.h"
#include "ui/UITweenScreen.h"

namespace {

using korvan::Gamepad;
using korvan::ScreenManager;
using korvan::ScreenManagerMain;
using korvan::UIScreen;

// A screen that counts its refreshes and goes back through its manager on
// BACK: the way every screen reads the phone's back key.
class CountingScreen : public UIScreen {
public:
    int refreshes = 0;
    // While this is null the screen ignores BACK; tests set it only on the screens that should go
    // back.
    ScreenManager* backTo = nullptr;
    int backIndex = 0;
    void Enabled() override { ++refreshes; }
    void Update() override
    {
        if (backTo && Gamepad::GetButtonDown(Gamepad::BACK))
            backTo->Open(backIndex, -1);
    }
};

// Derives from CountingScreen so that a lookup by base type could wrongly match it; the exact-type
// test relies on this.
class OtherScreen : public CountingScreen {};

class TweenedScreen : public korvan::UITweenScreen {
public:
    int refreshes = 0;
    void Enabled() override { ++refreshes; }
};

class ScreenTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Engine::SetInput(&input);
        Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<Gamepad>();
    }
    void TearDown() override
    {
        // The scene is taken down while the input is still set. The engine's pointer is cleared
        // afterwards, before the input member it refers to is destroyed.
        EngineFixture::TearDown();
        engine::Engine::SetInput(nullptr);
        // These are static. A leftover opening path would steer the next test's main manager, and
        // leftover player data would keep it from going to the splash.
        ScreenManagerMain::openTreeOnLoad.reset();
        ScreenManagerMain::instance = nullptr;
        korvan::GameData::current.reset();
    }

    template <class T>
    T* Child(engine::GameObject* parent, const std::string& name)
    {
        // Made hidden, as screens under a manager start.
        auto* go = engine::GameObject::Create(name, parent->transform());
        go->SetActive(false);
        return go->AddComponent<T>();
    }

    // One full press: a step with the key down, then a step with it up, so the next call counts as
    // a new press.
    void PressBack()
    {
        input.SetKey(engine::KeyCode::Escape, true);
        Step();
        input.SetKey(engine::KeyCode::Escape, false);
        Step();
    }

    engine::NullInput input;
};

TEST_F(ScreenTest, ScreenTreeOpenedAndWalkedBackWithBack)
{
    auto* rootObject = engine::GameObject::Create("front");
    rootObject->SetActive(false);
    auto* root = rootObject->AddComponent<ScreenManager>();
    root->defaultScreen = 2; // what a child manager opened without a sub-screen gets
    auto* home = Child<CountingScreen>(rootObject, "Home");
    auto* me = Child<ScreenManager>(rootObject, "Me");
    auto* meA = Child<CountingScreen>(me->gameObject(), "A");
    auto* meB = Child<CountingScreen>(me->gameObject(), "B");
    auto* meC = Child<CountingScreen>(me->gameObject(), "C");
    rootObject->SetActive(true);
    // The child manager learns its own screens before root can open it and pass it an index.
    me->FindScreens(std::vector<std::string>{"A", "B", "C"});
    ASSERT_TRUE(root->FindScreens(std::vector<std::string>{"Home", "Me"}));
    EXPECT_FALSE(home->gameObject()->activeSelf());

    root->Open(0, -1);
    EXPECT_EQ(home->refreshes, 1);
    // -1 names no sub-screen, so root's defaultScreen of 2 is passed on and Me opens its third
    // child, C.
    root->Open(1, -1); // Me with the opening manager's own defaultScreen
    EXPECT_FALSE(home->gameObject()->activeSelf());
    EXPECT_EQ(me->current, 2);
    EXPECT_TRUE(meC->gameObject()->activeSelf());
    root->Open(1, 0); // already current: not re-shown, but the sub-screen is forwarded
    EXPECT_EQ(me->current, 0);
    EXPECT_EQ(meA->refreshes, 1);
    EXPECT_EQ(meC->refreshes, 1);

    // BACK from the sub-screen goes to B, BACK from B goes home.
    meA->backTo = me;
    meA->backIndex = 1;
    meB->backTo = root;
    meB->backIndex = 0;
    PressBack();
    EXPECT_TRUE(meB->gameObject()->activeInHierarchy());
    PressBack();
    EXPECT_TRUE(home->gameObject()->activeInHierarchy());
    EXPECT_FALSE(me->gameObject()->activeSelf());
    // One refresh from the first opening and one from coming back; the steps between must not add
    // any.
    EXPECT_EQ(home->refreshes, 2);
    EXPECT_TRUE(root->isShowingScreen(0));

    // An index past the two children is ignored, and the current screen stays 0.
    root->Open(7, -1); // no such child
    EXPECT_EQ(root->current, 0);
}

TEST_F(ScreenTest, HideOfAPlainScreenAndOfATweenScreen)
{
    auto* plain = engine::GameObject::Create("plain")->AddComponent<CountingScreen>();
    int done = 0;
    // The callback itself checks that the object is already inactive, which fixes the order:
    // deactivate first, then call back. No step is needed before done is 1.
    plain->Hide([&] {
        EXPECT_FALSE(plain->gameObject()->activeSelf());
        ++done;
    });
    EXPECT_EQ(done, 1);

    auto* screenObject = engine::GameObject::Create("tweened");
    screenObject->SetActive(false);
    auto* screen = screenObject->AddComponent<TweenedScreen>();
    auto* member = engine::GameObject::Create("member", screenObject->transform());
    auto* tween = member->AddComponent<korvan::TweenScale>();
    tween->duration = 0.25f;
    // Keeps the tween from starting by itself, so that the screen's tween set is what plays it.
    tween->playOnAwake = false;
    auto* set = screenObject->AddComponent<korvan::TweenSet>();
    set->tweens.emplace_back(member);
    screen->showTween = set;
    screenObject->SetActive(true);
    EXPECT_EQ(screen->refreshes, 1);
    // Lets the 0.25 second show tween finish, so that Hide starts from a fully shown screen.
    Step(20);
    screen->Hide([&] { ++done; });
    EXPECT_TRUE(screenObject->activeSelf()); // until the hide tweens end
    Step(20);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(screenObject->activeSelf());
}

TEST_F(ScreenTest, TweenScreenWithoutOnceTweensNeverFinishesItsHide)
{
    auto* screenObject = engine::GameObject::Create("looping");
    screenObject->SetActive(false);
    auto* screen = screenObject->AddComponent<TweenedScreen>();
    auto* tween = screenObject->AddComponent<korvan::TweenScale>();
    // A looping tween has no end, and Hide waits for one, so the callback never comes and the
    // screen stays active.
    tween->mode = korvan::TweenMode::Loop;
    auto* set = screenObject->AddComponent<korvan::TweenSet>();
    set->tweens.emplace_back(screenObject);
    screen->showTween = set;
    screenObject->SetActive(true);
    int done = 0;
    screen->Hide([&] { ++done; });
    // Six times the steps that were enough for the tween in the previous test.
    Step(120);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(screenObject->activeSelf());
}

TEST_F(ScreenTest, UIScreenManagerFindsScreensByTypeAndHidesWithItsCanvas)
{
    auto* canvasObject = engine::GameObject::Create("canvas");
    canvasObject->SetActive(false);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    auto* first = Child<CountingScreen>(canvasObject, "a");
    // Active in itself but under an inactive canvas, so Enabled has not run yet. The manager hides
    // it as the canvas comes on, and refreshes is still 0 until the test activates it.
    first->gameObject()->SetActive(true);
    auto* group = engine::GameObject::Create("group", canvasObject->transform());
    // The group stays inactive, so OtherScreen is never active in the hierarchy and the lookup has
    // to include inactive objects.
    group->SetActive(false);
    auto* other = Child<OtherScreen>(group, "b");
    other->gameObject()->SetActive(true);
    auto* manager = canvasObject->AddComponent<korvan::UIScreenManager>();
    canvasObject->SetActive(true);
    EXPECT_EQ(manager->Get<CountingScreen>(), first);
    EXPECT_EQ(manager->Get<OtherScreen>(), other); // inactive ones too, by exact type
    EXPECT_EQ(manager->Get<TweenedScreen>(), nullptr);
    EXPECT_FALSE(first->gameObject()->activeSelf());
    first->gameObject()->SetActive(true);
    // Only the Canvas component is switched off. The screens keep their active state, so showing
    // the canvas again does not refresh them: the count stays 1.
    manager->Show(false);
    EXPECT_FALSE(canvas->enabled());
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_EQ(first->refreshes, 1);
    manager->Show(true);
    EXPECT_EQ(first->refreshes, 1);
}

class MainManagerTest : public ScreenTest {
protected:
    // Builds the whole main tree while its object is inactive. Activating it makes the manager
    // choose and open its path, so the fields and children must all be ready before that, and the
    // returned manager has already opened its screen.
    ScreenManagerMain* MakeMain(std::vector<int> defaultTree)
    {
        auto* go = engine::GameObject::Create("main");
        go->SetActive(false);
        auto* main = go->AddComponent<ScreenManagerMain>();
        main->defaultOpenTree = std::move(defaultTree);
        main->defaultScreen = 3;
        for (const char* name : ScreenManagerMain::SCREEN_NAMES) {
            // Compared as std::string, because == on two const char pointers would compare
            // addresses.
            if (std::string(name) == "Me") {
                auto* me = Child<ScreenManager>(go, name);
                for (const char* sub : {"0", "1", "2", "3"})
                    Child<CountingScreen>(me->gameObject(), sub);
                me->FindScreens(std::vector<std::string>{"0", "1", "2", "3"});
            } else {
                Child<CountingScreen>(go, name);
            }
        }
        go->SetActive(true);
        return main;
    }
};

TEST_F(MainManagerTest, OpeningPathIsUsedOnceThenTheDefault)
{
    // Player data must exist, or the manager would send to the splash and open nothing.
    korvan::GameData::current = std::make_unique<korvan::GameData>();
    ScreenManagerMain::SetOpeningTree({static_cast<int>(ScreenManagerMain::Screen::Me)});
    // The default {0} loses to the opening path set above, so index 1, Me, is opened. The path
    // stops there, and Me gets the main manager's defaultScreen, 3.
    auto* first = MakeMain({0});
    EXPECT_EQ(ScreenManagerMain::instance, first);
    EXPECT_EQ(first->current, 1);
    auto* me = dynamic_cast<ScreenManager*>(first->Get(1));
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->current, 3); // the main manager's own defaultScreen
    EXPECT_FALSE(ScreenManagerMain::openTreeOnLoad.has_value());

    // The first manager used up the opening path, so this one falls back to its own default and
    // opens 4.
    auto* second = MakeMain({4});
    EXPECT_EQ(second->current, 4);
}

TEST_F(MainManagerTest, WithoutPlayerDataHomeSendsToTheSplash)
{
    int nextScene = -1;
    // The handler refers to the local nextScene, so it is cleared again once MakeMain has
    // triggered it.
    ScreenManagerMain::setSplashNextScene.Set([&](int scene) { nextScene = scene; });
    engine::SceneManager::RegisterScene(0, "Splash");
    // Home is registered as scene 2, and that index is what the splash is told to load next.
    engine::SceneManager::RegisterScene(2, "Home");
    auto* main = MakeMain({0});
    ScreenManagerMain::setSplashNextScene.Clear();
    EXPECT_EQ(nextScene, 2);
    // Nothing was opened: the manager is not kept as the instance, and current stays at -1.
    EXPECT_EQ(ScreenManagerMain::instance, nullptr);
    EXPECT_EQ(main->current, -1);
}

} // namespace
