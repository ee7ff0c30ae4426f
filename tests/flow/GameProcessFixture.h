// One process of the game for a suite of session tests: one engine at the
// stepped clock, the scripted input, the player data and the wired
// services for the whole suite, as the game's own process has them; each
// test starts a session from the splash.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "flow/GameScenes.h"
#include "flow/RunScreens.h"
#include "flow/LevelState.h"
#include "flow/RunStateMachine.h"
#include "screens/SplashScreen.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "engine/base/Time.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/GameOverScreen.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/PopupDialog.h"

#include <glm/vec2.hpp>

namespace korvan {

class GameProcessFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        engine::Engine::Options options;
        options.clock = engine::Engine::Clock::Stepped;
        options.steppedDeltaTime = 1.0f / 60.0f;
        engine::Engine::Init(options);
        engine::GltfImporter::Install();
        using engine::KeyCode;
        input().SetAxisBinding({"Jump", {KeyCode::Space, KeyCode::UpArrow, KeyCode::W}, {}, ""});
        engine::Engine::SetInput(&input());
        if (!GameData::IsLoaded())
            GameManager::LoadGameData();
        if (!ServiceWiring::IsWired())
            ServiceWiring::WireAtStartup();
        GameScenes::Register();
    }

    // The suite's process ends with the engine shut down, as the game's
    // does: every scene object is freed.
    static void TearDownTestSuite()
    {
        engine::Engine::Shutdown();
        engine::SceneManager::ClearBuildList();
    }

    static engine::ScriptedInput& input()
    {
        static engine::ScriptedInput in;
        return in;
    }

    // A fresh session on the course of `seed`: the splash is up after one
    // frame (the load happens in the frame loop), the run's states are kept
    // in `states`. A player who has seen the lesson rides from the start;
    // one who has not is taught the inputs on the first run. A new
    // player's first launch starts from the animatic (`firstScene`).
    void StartSession(int32_t seed, bool lessonSeen = true, int firstScene = GameScenes::SPLASH)
    {
        ASSERT_TRUE(ServiceWiring::IsWired());
        GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay, lessonSeen);
        RunStateMachine::SeedSession(seed);
        // A session is a fresh process: the splash screen asks for its tap.
        SplashScreen::ResetStatics();
        input().ReleaseAll();
        // A test that starts a second session keeps one listener.
        RunStateMachine::onStateChanged.Unsubscribe(stateToken_);
        stateToken_ = RunStateMachine::onStateChanged.Subscribe([this](LevelState s) { states.push_back(s); });
        engine::SceneManager::LoadScene(firstScene);
        engine::Engine::Step();
    }

    // Leaves nothing of the session to the next test: a fresh seed per
    // run, no restart pending (it would skip the next run's intro), time
    // at its normal pace.
    void EndSession()
    {
        RunStateMachine::onStateChanged.Unsubscribe(stateToken_);
        stateToken_ = 0;
        RunStateMachine::courseSeed = -1;
        RunStateMachine::restartedLevel = false;
        GameManager::bSkipToGame = false;
        engine::Time::SetTimeScale(1.0f);
    }

    // An off-screen window of this size for drawing a session's frames, one
    // per size for the process; nullptr where there is no GL context.
    static engine::Window* OffscreenWindow(int w, int h)
    {
        // Kept for the whole process (never destroyed, as a window kept in a
        // static would be).
        static auto* windows = new std::map<std::pair<int, int>, engine::Window*>();
        auto found = windows->find({w, h});
        if (found != windows->end())
            return found->second;
        auto* window = new engine::Window();
        if (!window->Open("session test", w, h, nullptr, engine::Window::Mode::Offscreen)) {
            delete window;
            window = nullptr;
        }
        (*windows)[{w, h}] = window;
        return window;
    }

    // The session's frames are drawn into `window` (made by
    // `OffscreenWindow(w, h)`) from now on, at its size.
    static void DrawInto(engine::Window& window, int w, int h)
    {
        engine::Screen::SetSize(w, h);
        engine::Shader::ResetGlobals();
        engine::Engine::SetRenderer(&window.renderer());
    }

    // The next frame drawn, read back; the session stops drawing.
    std::shared_ptr<engine::Texture> CaptureFrame(engine::Window& window)
    {
        window.glRenderer().RequestCapture();
        StepUntil([] { return false; }, 1);
        auto frame = window.glRenderer().TakeCapture();
        engine::Engine::SetRenderer(nullptr);
        engine::Screen::Reset();
        return frame;
    }

    // The middle of a UI element on the screen, in pixels.
    static glm::vec2 CentreOf(const engine::Transform& element)
    {
        const auto corners = element.gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }

    // A mouse click on the shown element at `path` below `root`, through
    // the input backend and the event system, and a few frames for it to
    // act.
    void ClickElement(const engine::Transform& root, const char* path)
    {
        const engine::Transform* t = root.Find(path);
        // The front end's first visit waits on the splash screen: a tap on
        // it (and the front end's input grace) first.
        const engine::Transform* splash = root.Find("Home/Splash/Back");
        if (!(t && t->gameObject()->activeInHierarchy()) && splash && splash->gameObject()->activeInHierarchy()) {
            const glm::vec2 tap = CentreOf(*splash);
            const uint64_t at = input().frame();
            input().AtFrame(at + 1).MouseMove(tap).AtFrame(at + 2).MouseDown(0).AtFrame(at + 3).MouseUp(0);
            StepUntil([] { return false; }, 45, false);
        }
        ASSERT_TRUE(t && t->gameObject()->activeInHierarchy()) << path;
        const glm::vec2 centre = CentreOf(*t);
        const uint64_t at = input().frame();
        input().AtFrame(at + 1).MouseMove(centre).AtFrame(at + 2).MouseDown(0).AtFrame(at + 3).MouseUp(0);
        StepUntil([] { return false; }, 5, false);
    }

    // A mouse drag from the middle of the shown element at `path` below
    // `root`, by `delta` pixels in `steps` frames of equal moves, released
    // at the end when `release` is set; `release` false leaves the button
    // down (a drag held), to be let go with `ReleaseDrag`.
    void DragElement(const engine::Transform& root, const char* path, glm::vec2 delta, int steps = 10,
                     bool release = true)
    {
        const engine::Transform* t = root.Find(path);
        ASSERT_TRUE(t && t->gameObject()->activeInHierarchy()) << path;
        const glm::vec2 from = CentreOf(*t);
        const uint64_t at = input().frame();
        input().AtFrame(at + 1).MouseMove(from).AtFrame(at + 2).MouseDown(0);
        for (int i = 1; i <= steps; ++i)
            input().AtFrame(at + 2 + static_cast<uint64_t>(i)).MouseMove(from + delta * (static_cast<float>(i) / steps));
        dragEnd_ = from + delta;
        StepUntil([] { return false; }, steps + 3, false);
        if (release)
            ReleaseDrag();
    }
    void ReleaseDrag()
    {
        const uint64_t at = input().frame();
        input().AtFrame(at + 1).MouseMove(dragEnd_).MouseUp(0);
        StepUntil([] { return false; }, 2, false);
    }

    // Frames until `done` holds (false when it never did in `limit`
    // frames): before each frame the scripted player feeds its input when
    // `play` is set and the suite's `Feeds` agrees; after it the suite's
    // `AfterFrame` notes what it follows.
    bool StepUntil(const std::function<bool()>& done, int limit, bool play = true)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            if (play && Feeds())
                player.Feed();
            engine::Engine::Step();
            AfterFrame();
        }
        return done();
    }
    virtual bool Feeds() const { return true; }

    // The game over's mission notices, closed by a click on their OK one
    // after another (each pays its reward) until the overlay is gone; false
    // when it is still up after `limit` frames. The ids of the notices as
    // shown go to `shown` when given.
    bool CloseMissionNotices(int limit = 600, std::vector<std::string>* shown = nullptr)
    {
        MissionUpdatesScreen* overlay = RunScreens::instance ? RunScreens::instance->missionUpdates() : nullptr;
        GameOverScreen* gameOver = RunScreens::instance ? RunScreens::instance->gameOver() : nullptr;
        if (!overlay)
            return true;
        // The game over shows the overlay on its first frame.
        auto pending = [&] { return overlay->gameObject()->activeSelf() || (gameOver && !gameOver->bSetup); };
        for (int i = 0; i < limit && pending(); ++i) {
            for (auto* popup : {&overlay->missionUpdatePopup, &overlay->rankUpdatePopup}) {
                PopupDialog* dialog = popup->dialog.Get();
                if (!popup->active() || !dialog || dialog->closing())
                    continue;
                if (shown && popup->descriptionTxt)
                    shown->push_back(popup->descriptionTxt->text());
                ClickElement(*dialog->transform(), "Dialog/OK");
                break;
            }
            StepUntil([] { return false; }, 1, false);
        }
        return !pending();
    }
    virtual void AfterFrame() {}

    static bool InState(LevelState s) { return RunStateMachine::instance && RunStateMachine::instance->state() == s; }

    ScriptedPlayer player{input()};
    std::vector<LevelState> states;

private:
    engine::EventToken stateToken_ = 0;
    glm::vec2 dragEnd_{0.0f};
};

} // namespace korvan
