#include <gtest/gtest.h>

#include "core/Global.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "screens/CrashScreen.h"
#include "screens/FrontScreen.h"
#include "screens/GameOverScreen.h"
#include "screens/HUDScreen.h"
#include "screens/PauseScreen.h"
#include "ScreenTestSupport.h"
#include "ui/ZindleStandaloneInputModule.h"

namespace {

using screenstest::RecordingServices;

// The run as far as the screens see it: it shows the HUD when a run starts,
// stops and starts game time, ends the run in a crash and a game over, and
// loads the front end or a new run when a screen leaves; it writes down
// every call like the recording run.
class SessionRun : public RecordingServices {
public:
    engine::GameObject* front = nullptr;
    engine::GameObject* hud = nullptr;
    engine::GameObject* pause = nullptr;
    engine::GameObject* crash = nullptr;
    engine::GameObject* gameOver = nullptr;
    bool paused = false;
    int runs = 0;

    void StartRun()
    {
        ++runs;
        front->SetActive(false);
        gameOver->SetActive(false);
        hud->SetActive(true);
    }
    void Crash()
    {
        hud->SetActive(false);
        pause->SetActive(false);
        crash->SetActive(true);
    }
    void GameOver()
    {
        crash->SetActive(false);
        gameOver->SetActive(true);
    }
    void Pause(bool on) override
    {
        RecordingServices::Pause(on);
        paused = on;
    }
    void FadeOut(float seconds, std::function<void()> done) override
    {
        RecordingServices::FadeOut(seconds, nullptr);
        done(); // the fade's end, at once
    }
    void Restart(bool toHome, bool noAd, bool resetSeed) override
    {
        RecordingServices::Restart(toHome, noAd, resetSeed);
        paused = false;
        hud->SetActive(false);
        pause->SetActive(false);
        gameOver->SetActive(false);
        if (toHome)
            front->SetActive(true);
        else
            StartRun();
    }
};

class ScriptedSession : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        korvan::ScreenServices::current = &session;
        engine::Screen::SetSize(1280, 720);
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<korvan::ZindleStandaloneInputModule>()->forceModuleActive = true;

        session.front = Front();
        session.hud = FromLayout("HUD");
        session.pause = FromLayout("Pause");
        session.crash = Crash();
        session.gameOver = FromLayout("GameOver");
        session.hud->GetComponent<korvan::HUDScreen>()->pauseScreen = session.pause->GetComponent<korvan::PauseScreen>();
        korvan::FrontScreen::startGame.Set([this] { session.StartRun(); });
        korvan::GameData::SetFlag(korvan::GameData::GameFlag::ViewedHowToPlay);
    }
    void TearDown() override
    {
        korvan::FrontScreen::startGame.Set(nullptr);
        ScreensFixture::TearDown();
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    engine::GameObject* FromLayout(const char* name) { return CopyLayout(name, canvas->transform()); }
    engine::GameObject* Panel(const char* name, engine::Transform* parent, glm::vec2 centre, glm::vec2 size)
    {
        auto* go = engine::GameObject::Create(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->SetAnchors({0, 0}, {0, 0});
        r->SetSizeDelta(size);
        r->SetAnchoredPosition(centre);
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Button>();
        return go;
    }
    engine::GameObject* Front()
    {
        auto* go = engine::GameObject::Create("Front", canvas->transform());
        go->AddComponent<engine::RectTransform>()->SetAnchors({0, 0}, {1, 1});
        go->SetActive(false);
        auto* tabs = engine::GameObject::Create("Tabs", go->transform());
        tabs->AddComponent<engine::RectTransform>()->SetAnchors({0, 0}, {1, 1});
        Panel("Play", tabs->transform(), {640, 120}, {300, 100});
        go->AddComponent<korvan::FrontScreen>();
        go->SetActive(true);
        return go;
    }
    engine::GameObject* Crash()
    {
        auto* go = engine::GameObject::Create("Crash", canvas->transform());
        go->AddComponent<engine::RectTransform>()->SetAnchors({0, 0}, {1, 1});
        go->SetActive(false);
        Panel("Skip", go->transform(), {640, 360}, {1280, 720})->GetComponent<engine::Image>()->SetColor({0, 0, 0, 0});
        go->AddComponent<korvan::CrashScreen>();
        return go;
    }
    // A mouse click at the middle of an object's rectangle, through the
    // input backend and the event system.

    SessionRun session;
    engine::Canvas* canvas = nullptr;
};

TEST_F(ScriptedSession, HomePlayPauseResumeCrashGameOverRestartHome)
{
    Step(2);
    // Home: Play.
    Click(session.front, "Tabs/Play");
    ASSERT_TRUE(session.hud->activeSelf()) << "Play starts the run";
    EXPECT_FALSE(session.front->activeSelf());
    Step(2);

    // Pause with the back key, then Resume with the pointer: 3-2-1 over
    // real time, then the game runs again.
    PressKey(engine::KeyCode::Escape);
    ASSERT_TRUE(session.pause->activeSelf());
    EXPECT_TRUE(session.paused);
    Click(session.pause, "Buttons/Resume");
    auto* countdown = session.pause->transform()->Find("Countdown")->gameObject();
    EXPECT_TRUE(countdown->activeSelf());
    Step(100);
    EXPECT_FALSE(session.pause->activeSelf());
    EXPECT_FALSE(session.paused);
    EXPECT_EQ(session.Count("Sound CountBeep"), 4);

    // Crash: a tap skips the slow motion; the run ends in the game over.
    session.distance = 321.0f;
    korvan::GameData::travelledDistance = 321.0f;
    session.Crash();
    Step();
    Click(session.crash, "Skip");
    EXPECT_TRUE(session.crash->GetComponent<korvan::CrashScreen>()->skipped);
    session.GameOver();
    Step(3);
    auto* main = session.gameOver->transform()->Find("Main")->gameObject();
    ASSERT_TRUE(main->activeSelf()) << "results shown after the mission notices";
    EXPECT_EQ(session.gameOver->transform()->Find("Main/Distance/BG/Value")->gameObject()->GetComponent<engine::Text>()->text(),
              "321m");

    // Restart (no key, so no head-start offer): a new run.
    Click(session.gameOver, "Main/Tabs/Restart");
    EXPECT_EQ(session.runs, 2);
    EXPECT_TRUE(session.hud->activeSelf());
    EXPECT_EQ(session.calls.back(), "Restart(run,ad,newSeed)");
    Step(2);

    // Pause with the pointer on the HUD's button, then Home.
    Click(session.hud, "Pause");
    ASSERT_TRUE(session.pause->activeSelf());
    Click(session.pause, "Buttons/Home");
    EXPECT_EQ(session.calls.back(), "Restart(home,ad,newSeed)");
    EXPECT_TRUE(session.front->activeSelf());
    EXPECT_FALSE(session.hud->activeSelf());
}

} // namespace
