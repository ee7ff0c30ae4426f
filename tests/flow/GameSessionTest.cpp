// Whole sessions of the game at headless speed: the splash, the front end,
// a run ridden by the scripted player, its crash and the way back home.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "flow/FrontEnd.h"
#include "flow/GameScenes.h"
#include "flow/InterstitialPacing.h"
#include "engine/base/Clock.h"
#include "flow/KorvanGlobal.h"
#include "engine/audio/AudioListener.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "flow/RunTouchControls.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "flow/Splash.h"
#include "engine/base/Color.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Time.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "platform/DeviceInfo.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "rider/GameCamera.h"
#include "rider/InputManager.h"
#include "rider/Korvan.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"
#include "screens/HUDScreen.h"
#include "screens/PauseScreen.h"
#include "screens/HomeScreen.h"

namespace korvan {
namespace {

using engine::KeyCode;

class GameSessionTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        StartSession(20915);
        ASSERT_EQ(engine::SceneManager::ActiveScene().name(), "Splash");
        scenes = {"Splash"};
    }

    void TearDown() override { EndSession(); }

    // Notes every scene the session passes through.
    void AfterFrame() override
    {
        const std::string& name = engine::SceneManager::ActiveScene().name();
        if (scenes.empty() || scenes.back() != name)
            scenes.push_back(name);
    }

    // In play with the player's input allowed (after the opening shots).
    static bool Riding() { return InState(LevelState::Play) && RunStateMachine::instance->allowInput; }
    static glm::vec3 RiderPosition() { return RunStateMachine::instance->rider().root->transform()->position(); }

    // Plays from here to the end of the session (back home after a run).
    float PlaySession()
    {
        float distance = -1.0f;
        const auto token = RunStateMachine::onRunEnded.Subscribe([&distance](float d) { distance = d; });
        bool ranRun = false;
        StepUntil([&] {
            ranRun = ranRun || engine::SceneManager::ActiveScene().name() == "Level";
            return ranRun && engine::SceneManager::ActiveScene().name() == "Home";
        }, 60 * 60 * 5);
        RunStateMachine::onRunEnded.Unsubscribe(token);
        return distance;
    }

    std::vector<std::string> scenes;
};

TEST_F(GameSessionTest, ASessionRunsFromTheSplashThroughACrashBackHome)
{
    const uint64_t runsBefore = GameData::current ? GameData::current->runCount : 0;
    const float distanceTotalBefore = GameData::current ? GameData::current->travelledDistanceTotal : 0.0f;
    const float distance = PlaySession();

    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "Home", "Bridge", "Level", "Home"}));
    // The first crash of the run offers a revive; the scripted player
    // declines it.
    EXPECT_EQ(states, (std::vector<LevelState>{LevelState::Load, LevelState::Intro,
                                               LevelState::Play, LevelState::Crash, LevelState::Revive,
                                               LevelState::GameOver}));
    EXPECT_GT(distance, 100.0f) << "the scripted player rode a fair way before the crash";
    ASSERT_TRUE(GameData::current);
    EXPECT_EQ(GameData::current->runCount, runsBefore + 1);
    EXPECT_NEAR(GameData::current->travelledDistanceTotal, distanceTotalBefore + distance, 0.01f);
    EXPECT_GE(GameData::current->travelledDistanceMax, distance);
    // The counters reached the disk: a fresh load reads them back.
    const GameData saved = *GameData::current;
    ASSERT_TRUE(GameData::Load());
    EXPECT_EQ(GameData::current->runCount, saved.runCount);
    EXPECT_FLOAT_EQ(GameData::current->travelledDistanceTotal, saved.travelledDistanceTotal);
}

// The crash is shown while the thrown body tumbles: the run moves on the
// frame it comes to rest (no crash effect runs in this session), above the
// street.
TEST_F(GameSessionTest, TheCrashLastsUntilTheThrownBodyRests)
{
    StartSession(7);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    const Rider* body = RunStateMachine::instance->rider().korvan->rider();
    ASSERT_NE(body, nullptr);
    const double crashedAt = engine::Time::UnscaledTimeAsDouble();
    int restingFrames = 0;
    ASSERT_TRUE(StepUntil(
        [&restingFrames, body] {
            if (!InState(LevelState::Crash))
                return true;
            restingFrames += body->korvanAtRest ? 1 : 0;
            return false;
        },
        60 * 15, false));
    const double shown = engine::Time::UnscaledTimeAsDouble() - crashedAt;
    EXPECT_TRUE(body->korvanAtRest) << "the crash ended with the body at rest";
    EXPECT_LE(restingFrames, 1) << "and not later than the frame after it rested";
    EXPECT_LT(shown, RunStateMachine::CRASH_REST_LIMIT) << "the body rested before the safety limit";
    EXPECT_GT(body->pelvis->position().y, -0.5f) << "the body lies on the street, not under it";
}

TEST_F(GameSessionTest, TheSplashBarRisesAFrameAtATimeAndHomeWaitsForTheAnimation)
{
    Splash* splash = engine::GameObject::FindObjectOfType<Splash>();
    ASSERT_NE(splash, nullptr);
    float last = splash->fill();
    float lastTarget = splash->fillTarget();
    std::set<float> loadTargets; // while the templates load, a step a frame
    int soundFrames = 0;
    bool animationDoneBeforeHome = false;
    const bool home = StepUntil([&] {
        if (engine::SceneManager::ActiveScene().name() == "Home")
            return true;
        Splash* s = engine::GameObject::FindObjectOfType<Splash>();
        if (!s)
            return false;
        // One full bar per second of game time at most, never past the target.
        EXPECT_LE(s->fill() - last, 1.0f / 60.0f + 1e-4f);
        EXPECT_LE(s->fill(), std::min(1.0f, s->fillTarget()) + 1e-6f);
        EXPECT_GE(s->fill(), last);
        EXPECT_GE(s->fillTarget(), lastTarget) << "the target follows the loads and never falls";
        lastTarget = s->fillTarget();
        if (lastTarget > 0.4f && lastTarget < 0.7f)
            loadTargets.insert(lastTarget);
        soundFrames += s->soundPlayed() ? 1 : 0;
        if (s->soundPlayed() && soundFrames == 1)
            EXPECT_GT(last, 0.5f) << "the sound starts on the first frame that begins above half";
        last = s->fill();
        animationDoneBeforeHome = s->animComplete();
        return false;
    }, 60 * 20, false);
    ASSERT_TRUE(home);
    EXPECT_TRUE(animationDoneBeforeHome);
    EXPECT_GT(soundFrames, 0);
    EXPECT_GE(lastTarget, 1.0f);
    EXPECT_GT(loadTargets.size(), 3u) << "the bar shows the section and prop loads' own progress";
}

TEST_F(GameSessionTest, AFirstIntroPlaysThroughAndAWatchedOneSkipsAfterHalfASecond)
{
    auto press = [this] {
        input().FeedKey(KeyCode::LeftControl, true);
        StepUntil([] { return false; }, 1, false);
        input().FeedKey(KeyCode::LeftControl, false);
        StepUntil([] { return false; }, 1, false);
    };
    GameData::ClearFlag(GameData::GameFlag::WatchedCutscene);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    EXPECT_NE(engine::GameObject::Find("introRoot"), nullptr);
    StepUntil([] { return false; }, 60, false);
    press(); // never watched: no skip
    EXPECT_TRUE(InState(LevelState::Intro));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 10, false));
    EXPECT_FALSE(RunStateMachine::instance->introSkipped);
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::WatchedCutscene));
    EXPECT_EQ(engine::GameObject::Find("introRoot"), nullptr) << "gone once play starts";
    PlaySession();

    // Watched before: a press in the first half second is ignored, a later one skips.
    engine::SceneManager::LoadScene(GameScenes::SPLASH);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    press();
    EXPECT_TRUE(InState(LevelState::Intro));
    StepUntil([] { return false; }, 30, false);
    press();
    EXPECT_TRUE(InState(LevelState::Play));
    EXPECT_TRUE(RunStateMachine::instance->introSkipped);
}

TEST_F(GameSessionTest, ARestartSkipsTheIntroAndAMenuStateReturnsToPlay)
{
    // Leaving the game over for another run: no cut-scene, the rider starts
    // at the skip position and play is allowed from the second shot on.
    RunStateMachine::restartedLevel = true;
    int setUp = 0;
    const auto token = RunStateMachine::onGameStarted.Subscribe([&setUp] { ++setUp; });
    bool sawIntro = false;
    const bool riding = StepUntil([&] {
        sawIntro = sawIntro || engine::GameObject::Find("introRoot") != nullptr;
        return Riding();
    }, 60 * 30);
    RunStateMachine::restartedLevel = false;
    RunStateMachine::onGameStarted.Unsubscribe(token);
    ASSERT_TRUE(riding);
    RunStateMachine& run = *RunStateMachine::instance;
    EXPECT_TRUE(run.introSkipped);
    EXPECT_FALSE(sawIntro);
    EXPECT_EQ(setUp, 1);
    EXPECT_NEAR(RiderPosition().z, RunStateMachine::START_SKIP_Z, 1.0f);

    // Settings over the run, then back where it was.
    run.ChangeState(LevelState::Settings);
    StepUntil([] { return false; }, 3);
    EXPECT_EQ(run.state(), LevelState::Settings);
    run.ChangeState(LevelState::Credits);
    StepUntil([] { return false; }, 3);
    EXPECT_EQ(run.state(), LevelState::Credits);
    run.ChangeState(LevelState::Play);
    StepUntil([] { return false; }, 3);
    EXPECT_EQ(run.state(), LevelState::Play);
    EXPECT_EQ(std::vector<LevelState>(states.end() - 3, states.end()),
              (std::vector<LevelState>{LevelState::Settings, LevelState::Credits, LevelState::Play}));
    // The run goes on to its crash.
    EXPECT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
}

TEST_F(GameSessionTest, APausedRunStandsStillForTenSecondsOfRealTime)
{
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    StepUntil([] { return false; }, 60);
    RunStateMachine& run = *RunStateMachine::instance;
    run.Pause(true);
    ASSERT_TRUE(run.paused());
    const glm::vec3 at = RiderPosition();
    const float distance = run.runDistance();
    // The run's distance is how far down the course the rider's body is.
    const engine::Transform* pelvis = run.rider().korvan->rider()->pelvis;
    ASSERT_NE(pelvis, nullptr);
    EXPECT_FLOAT_EQ(distance, pelvis->position().z - RunStateMachine::START_Z);
    EXPECT_EQ(GameData::travelledDistance, distance);
    const double realStart = engine::Time::UnscaledTimeAsDouble();
    StepUntil([&] { return engine::Time::UnscaledTimeAsDouble() - realStart >= 10.0; }, 60 * 11);
    EXPECT_EQ(RiderPosition(), at);
    EXPECT_EQ(run.runDistance(), distance);
    EXPECT_EQ(run.state(), LevelState::Play);
    // The escape key resumes it after the pause screen's 3-2-1, and the
    // rider moves on.
    input().FeedKey(KeyCode::Escape, true);
    StepUntil([] { return false; }, 1, false);
    input().FeedKey(KeyCode::Escape, false);
    EXPECT_TRUE(run.paused()) << "the count-down runs first";
    EXPECT_TRUE(StepUntil([&run] { return !run.paused(); }, 60 * 3, false));
    StepUntil([] { return false; }, 30);
    EXPECT_GT(glm::length(RiderPosition() - at), 1.0f);
}

// Going to the background pauses a run the player rides, with the pause
// screen up; not over photo mode, a pause already up, a how-to-play not yet
// seen or held input. Either way the notice goes on to the game's listeners.
TEST_F(GameSessionTest, GoingToTheBackgroundPausesARunThePlayerRides)
{
    GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay);
    ASSERT_TRUE(StepUntil([] { return Riding() && RunStateMachine::instance->playerHasControl(); }, 60 * 30));
    RunStateMachine& run = *RunStateMachine::instance;
    ASSERT_TRUE(RunScreens::instance && RunScreens::instance->pause());
    engine::GameObject* pauseScreen = RunScreens::instance->pause()->gameObject();
    std::vector<bool> notices;
    const auto noticeToken = GameManager::onApplicationPause.Subscribe([&notices](bool p) { notices.push_back(p); });
    int pauses = 0;
    const auto pauseToken = RunStateMachine::onPaused.Subscribe([&pauses](bool p) { pauses += p ? 1 : 0; });
    auto background = [this] {
        engine::Engine::SetApplicationPaused(true);
        StepUntil([] { return false; }, 2, false);
    };
    auto foreground = [this] {
        engine::Engine::SetApplicationPaused(false);
        StepUntil([] { return false; }, 2, false);
    };

    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    const std::vector<Case> held = {
        {"before the how-to-play was seen", [] { GameData::ClearFlag(GameData::GameFlag::ViewedHowToPlay); },
         [] { GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay); }},
        {"with jumping blocked", [&run] { run.input()->blockJump = true; }, [&run] { run.input()->blockJump = false; }},
        {"with turning blocked", [&run] { run.input()->blockTurn = true; }, [&run] { run.input()->blockTurn = false; }},
        {"in photo mode", [&run] { run.ScreenshotMode(); }, [&run] { run.ScreenshotMode(); }},
    };
    for (const Case& c : held) {
        SCOPED_TRACE(c.name);
        c.set();
        background();
        EXPECT_FALSE(run.paused());
        EXPECT_FALSE(pauseScreen->activeSelf());
        foreground();
        c.undo();
        StepUntil([] { return false; }, 1, false);
    }
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(notices.size(), 2 * held.size()) << "every notice reaches the listeners";

    // Riding with control: paused, the pause screen up, game time still.
    const glm::vec3 at = RiderPosition();
    background();
    EXPECT_TRUE(run.paused());
    EXPECT_TRUE(pauseScreen->activeSelf());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(RiderPosition(), at);
    foreground();
    EXPECT_TRUE(run.paused()) << "coming back leaves the pause screen to resume";
    // Already paused: no second pause. The time away does not count towards
    // the next interstitial.
    InterstitialPacing::Reset(engine::Clock::UtcNow(), false);
    const engine::UtcDateTime t0 = engine::Clock::UtcNow();
    engine::Clock::SetFixedUtcNow(t0 + std::chrono::seconds(40));
    background();
    engine::Clock::SetFixedUtcNow(t0 + std::chrono::seconds(400));
    foreground();
    engine::Clock::SetFixedUtcNow(std::nullopt);
    EXPECT_EQ(pauses, 1);
    EXPECT_NEAR(InterstitialPacing::secondsSinceAd, 40.0, 1.0);
    EXPECT_EQ(InterstitialPacing::lastAdTime, t0 + std::chrono::seconds(400));
    EXPECT_EQ(notices.back(), false);
    EXPECT_EQ(notices[notices.size() - 2], true);
    GameManager::onApplicationPause.Unsubscribe(noticeToken);
    RunStateMachine::onPaused.Unsubscribe(pauseToken);
}

// On a device with 1024 MB or less, a tenth of a second after the intro is
// gone the assets nothing uses any more are unloaded; with more memory they
// stay cached.
TEST_F(GameSessionTest, ALowMemoryDeviceUnloadsUnusedAssetsAfterTheIntro)
{
    const char* unused = "Korvan/Tests/NoSuchPicture";
    auto playFor = [this](int frames) { StepUntil([] { return false; }, frames); };
    GameData::ClearFlag(GameData::GameFlag::WatchedCutscene); // the intro plays through
    platform::DeviceInfo::SetSystemMemorySizeMB(1025);
    std::weak_ptr<engine::Texture> cached = engine::Texture::Load(unused);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    playFor(30);
    EXPECT_FALSE(cached.expired()) << "enough memory: the caches keep what they loaded";

    engine::SceneManager::LoadScene(GameScenes::SPLASH);
    platform::DeviceInfo::SetSystemMemorySizeMB(1024);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Intro); }, 60 * 30));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    ASSERT_EQ(engine::GameObject::Find("introRoot"), nullptr);
    EXPECT_FALSE(cached.expired()) << "not at once";
    playFor(30);
    EXPECT_TRUE(cached.expired()) << "unloaded after the intro";
    platform::DeviceInfo::SetSystemMemorySizeMB(std::nullopt);
}

TEST_F(GameSessionTest, AReviveContinuesFromTheRespawnPointOncePerRun)
{
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300));
    RunStateMachine& run = *RunStateMachine::instance;
    ASSERT_TRUE(run.CanRevive());
    const glm::vec3 respawn = run.respawnPoint();
    const float distanceAtCrash = run.runDistance();
    run.reviveRequested = true;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 10, false));
    EXPECT_TRUE(run.revived());
    EXPECT_LT(glm::length(RiderPosition() - respawn), 1.0f);
    EXPECT_FALSE(run.rider().controller->isCrashed());
    // The run goes on from there at full time, riding on: after a moment to
    // pick up speed the board keeps rolling forward and the distance grows,
    // second by second.
    EXPECT_GE(run.runDistance(), distanceAtCrash);
    // The crash's slow motion does not outlast it.
    StepUntil([] { return false; }, 15);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f) << "the revived run plays at full time";
    StepUntil([] { return false; }, 45);
    for (int second = 0; second < 4; ++second) {
        const float before = run.runDistance();
        StepUntil([] { return !InState(LevelState::Play); }, 60);
        ASSERT_TRUE(InState(LevelState::Play)) << "second " << second;
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f) << "no slow motion left over, second " << second;
        EXPECT_GT(run.rider().controller->forwardSpeed(), 5.0f) << "second " << second;
        EXPECT_GT(run.runDistance() - before, 5.0f) << "second " << second;
    }
    // The next crash ends the run: a revive is offered once.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash) || InState(LevelState::GameOver); }, 60 * 300));
    EXPECT_FALSE(run.CanRevive());
    run.reviveRequested = true;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 5));
}

// The same course seed and the same input ride the same run: the second run
// of the process crashes where the first did, at the same distance. (What
// the ragdoll's throw adds after the crash is left out: the physics world's
// solver order follows what was added to it before, which differs between
// runs of one process.)
TEST_F(GameSessionTest, TheSameSeedAndInputReachTheSameDistance)
{
    std::vector<float> atCrash;
    std::vector<glm::vec3> riderAtCrash;
    const auto token = RunStateMachine::onStateChanged.Subscribe([&](LevelState s) {
        if (s == LevelState::Crash && atCrash.size() == riderAtCrash.size()) {
            atCrash.push_back(RunStateMachine::instance->runDistance());
            riderAtCrash.push_back(RiderPosition());
        }
    });
    const float first = PlaySession();
    ASSERT_GT(first, 0.0f);
    // The second run of the process, from the front end again.
    const float second = PlaySession();
    RunStateMachine::onStateChanged.Unsubscribe(token);
    ASSERT_EQ(atCrash.size(), 2u);
    EXPECT_GT(atCrash[0], 100.0f);
    EXPECT_EQ(atCrash[0], atCrash[1]);
    EXPECT_EQ(riderAtCrash[0], riderAtCrash[1]);
    EXPECT_GE(second, atCrash[1] - 5.0f) << "the run's distance goes on from the crash";
}

TEST(TouchControls, ThirdsOfTheScreenSteerAndJump)
{
    EXPECT_EQ(RunTouchControls::KeyAt(10.0f, 900.0f), 0);
    EXPECT_EQ(RunTouchControls::KeyAt(450.0f, 900.0f), 1);
    EXPECT_EQ(RunTouchControls::KeyAt(890.0f, 900.0f), 2);
    EXPECT_EQ(RunTouchControls::KeyAt(-5.0f, 900.0f), 0);
    EXPECT_EQ(RunTouchControls::KeyAt(5000.0f, 900.0f), 2);
    EXPECT_EQ(RunTouchControls::KeyAt(100.0f, 0.0f), 1);
}

// A press on an empty part of the screen steers; a press on the HUD's pause
// button is the button's: it pauses the run and steers not even for a frame.
TEST_F(GameSessionTest, APressOnTheHudsPauseButtonDoesNotSteer)
{
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    RunStateMachine& run = *RunStateMachine::instance;
    InputManager* keys = run.input();
    ASSERT_NE(keys, nullptr);
    const auto right = InputManager::InputKey::Right;
    auto press = [&](glm::vec2 at, const std::function<void()>& whileHeld) {
        input().FeedMouseMove(at);
        input().FeedMouseButton(0, true);
        for (int frame = 0; frame < 3; ++frame) {
            StepUntil([] { return false; }, 1, false);
            whileHeld();
        }
        input().FeedMouseButton(0, false);
        StepUntil([] { return false; }, 2, false);
    };
    const glm::vec2 empty(engine::Screen::width() * 0.9f, engine::Screen::height() * 0.5f);
    ASSERT_FALSE(RunTouchControls::OnPointerElement(empty));
    bool steered = false;
    press(empty, [&] { steered = steered || keys->isDown(right); });
    EXPECT_TRUE(steered) << "the right third steers right";
    EXPECT_FALSE(keys->isDown(right)) << "released with the button";

    ASSERT_TRUE(RunScreens::instance && RunScreens::instance->hud());
    engine::Transform* button = RunScreens::instance->hud()->transform()->Find("Pause");
    ASSERT_TRUE(button && button->gameObject()->activeInHierarchy());
    const glm::vec2 centre = CentreOf(*button);
    ASSERT_EQ(RunTouchControls::KeyAt(centre.x, static_cast<float>(engine::Screen::width())), 2)
        << "the button sits over the right third";
    EXPECT_TRUE(RunTouchControls::OnPointerElement(centre));
    steered = false;
    press(centre, [&] { steered = steered || keys->isDown(right); });
    EXPECT_FALSE(steered);
    EXPECT_TRUE(run.paused()) << "the button took the click";
}

// A frame of a run drawn off-screen: the rider in the middle of the view,
// the road below it.
TEST_F(GameSessionTest, TheRiderAndTheRoadAreOnScreenDuringARun)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, W, H);
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    StepUntil([] { return false; }, 90);
    auto frame = CaptureFrame(*window);
    ASSERT_TRUE(frame);
    // The rider's orange shirt somewhere in the middle of the picture.
    int shirt = 0;
    for (int y = H / 4; y < H * 3 / 4; ++y)
        for (int x = W / 3; x < W * 2 / 3; ++x) {
            const engine::Color32 c = frame->GetPixel(x, y);
            shirt += c.r > 170 && c.g > 60 && c.g < 150 && c.b < 80;
        }
    EXPECT_GT(shirt, 10) << "the rider's body is in view";
    // Dark grey asphalt along the bottom middle (a coin, a pickup or a puff
    // of dust may cover some of it).
    int asphalt = 0, strip = 0;
    for (int y = 4; y < 14; ++y)
        for (int x = W / 3; x < W * 2 / 3; ++x, ++strip) {
            const engine::Color32 c = frame->GetPixel(x, y);
            asphalt += c.r > 25 && c.r < 110 && std::abs(c.r - c.b) < 24;
        }
    EXPECT_GT(asphalt, strip / 2) << "the road is under the rider";
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

// An overlay over a run freezes and silences it; what was before comes back,
// a pause from before the overlay included.
TEST_F(GameSessionTest, MutingFreezesAndSilencesTheRunAndUnmutingRestoresIt)
{
    ASSERT_TRUE(StepUntil([] { return Riding(); }, 60 * 30));
    const int fps = engine::Time::TargetFrameRate();
    Global::instance()->MuteGame("ad");
    Global::instance()->MuteGame("ad"); // a second mute changes nothing
    EXPECT_TRUE(RunStateMachine::muted());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(engine::Time::TargetFrameRate(), 10);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    Global::instance()->UnmuteGame("ad");
    EXPECT_FALSE(RunStateMachine::muted());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(engine::Time::TargetFrameRate(), fps);
    EXPECT_EQ(engine::AudioListener::volume(), 1.0f);

    RunStateMachine::instance->Pause(true);
    RunStateMachine::MuteGame();
    RunStateMachine::UnmuteGame();
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "paused before the mute, paused after";
    RunStateMachine::instance->Pause(false);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

// The front end by the pointer: a tab opens its screen and stays home; Back
// returns; Play on the front screen starts the run.
TEST_F(GameSessionTest, TheFrontScreensTabsOpenTheirScreensAndPlayStartsTheRun)
{
    auto inHome = [] { return engine::SceneManager::ActiveScene().name() == "Home"; };
    ASSERT_TRUE(StepUntil(inHome, 60 * 10, false));
    StepUntil([] { return false; }, 40, false); // past the front end's input grace
    engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
    ASSERT_TRUE(frontEnd);
    engine::GameObject* screens = frontEnd->GetComponent<FrontEnd>()->screens;
    ASSERT_TRUE(screens);
    ASSERT_TRUE(HomeScreen::instance);
    ASSERT_TRUE(HomeScreen::instance->boardPreview) << "the stage board is the home screen's preview";
    EXPECT_TRUE(HomeScreen::refreshCostume.IsSet()) << "the stage rider answers the home screen's refresh";
    auto click = [&](const char* path) { ClickElement(*screens->transform(), path); };
    // The first visit waits on the splash screen for a tap.
    click("Home/Splash/Back");
    StepUntil([] { return false; }, 40, false); // past the front end's input grace
    click("Home/Front/Tabs/Me");
    EXPECT_TRUE(screens->transform()->Find("Me")->gameObject()->activeSelf()) << "Me opens";
    EXPECT_FALSE(screens->transform()->Find("Home")->gameObject()->activeSelf());
    EXPECT_TRUE(inHome()) << "a tab does not start a run";
    click("Me/Back");
    ASSERT_TRUE(screens->transform()->Find("Home/Front")->gameObject()->activeInHierarchy()) << "Back returns to the front";
    click("Home/Front/Tabs/Play");
    EXPECT_TRUE(StepUntil([] { return engine::SceneManager::ActiveScene().name() == "Level"; }, 60 * 5, false));
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "Home", "Bridge", "Level"}));
}

TEST(KorvanGlobalUnits, TheGamesUnitAndMetresConvertBothWays)
{
    EXPECT_NEAR(KorvanGlobal::ZINDLES_TO_METERS * KorvanGlobal::METERS_TO_ZINDLES, 1.0f, 1e-6f);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

class OpeningShotsTest : public GameProcessFixture {
protected:
    void TearDown() override { EndSession(); }

    // The nearest the main camera comes to any limb of the rider's body,
    // from the start of play until a second after the opening has blended
    // into the follow view.
    float NearestApproachDuringTheOpening()
    {
        float nearest = 1e9f;
        bool playing = false;
        int followFrames = 0;
        StepUntil([&] {
            if (!InState(LevelState::Play) || !GameCamera::Instance || !Korvan::Instance ||
                !Korvan::Instance->rider())
                return playing && !InState(LevelState::Play);
            playing = true;
            const engine::Camera* camera = engine::Camera::main();
            if (!camera)
                return false;
            const glm::vec3 eye = camera->transform()->position();
            for (engine::Rigidbody* limb : Korvan::Instance->rider()->limbs)
                nearest = std::min(nearest, glm::distance(eye, limb->transform()->position()));
            if (GameCamera::Instance->introBlendComplete)
                ++followFrames;
            return followFrames > 60;
        }, 60 * 60);
        EXPECT_GT(followFrames, 60) << "the opening ended in the follow view";
        return nearest;
    }
};

// Whether the opening plays (a first run) or is skipped (a restart), the
// camera stays clear of the rider's body: shot A holds its close-up from
// in front, shot B and the blend come from behind and above.
TEST_F(OpeningShotsTest, TheCameraNeverComesInsideTheRider)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "a restart" : "a first run");
        StartSession(20915);
        RunStateMachine::restartedLevel = restart;
        const float nearest = NearestApproachDuringTheOpening();
        RunStateMachine::restartedLevel = false;
        EXPECT_GT(nearest, 0.9f);
        EndSession();
    }
}

} // namespace
} // namespace korvan
