// The run's screens in the real game scene: a session played through them
// by pointer and key, the revive countdown, the HUD drawn over a run, and
// the restart's order and interstitial pacing, and the run's coin fly-in.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"
#include "support/RasterCanvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "flow/GameScenes.h"
#include "flow/InterstitialPacing.h"
#include "flow/RunRestart.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "flow/ScriptedPlayer.h"
#include "flow/ServiceWiring.h"
#include "flow/StandInAds.h"
#include "online/InterstitialAd.h"
#include "course/WorldBuilder.h"
#include "engine/base/Color.h"
#include "engine/base/Time.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/UICanvas.h"
#include "engine/render/GltfImporter.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "screens/CrashScreen.h"
#include "engine/io/Prefs.h"
#include "screens/GameOverScreen.h"
#include "screens/HeadStartDialog.h"
#include "screens/HUDScreen.h"
#include "screens/PauseScreen.h"
#include "screens/ReviveScreen.h"
#include "screens/UITricks.h"
#include "rider/TrickController.h"
#include "rider/TrickData.h"
#include "world/BlingCoin.h"
#include "engine/audio/AudioSource.h"
#include "world/CoinBlinger.h"
#include "world/VehicleSpawner.h"

namespace korvan {
namespace {

using engine::KeyCode;

class RunScreensSession : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }

    void TearDown() override { EndSession(); }

    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    static RunStateMachine* Run() { return RunStateMachine::instance; }
    static RunScreens& Screens() { return *RunScreens::instance; }
    static bool Shown(const engine::Component* screen) { return screen && screen->gameObject()->activeInHierarchy(); }

    // The scripted rider rides outside the run's screens only.
    bool Feeds() const override { return Scene() != "Level" || InState(LevelState::Play); }
    void Frames(int n) { StepUntil([] { return false; }, n, false); }
    double Now() const { return engine::Time::UnscaledTimeAsDouble(); }

    // A mouse click in the middle of the object at `path` below `root`,
    // through the input backend and the event system.
    void Click(engine::Component* root, const char* path, glm::vec2 at = {0.5f, 0.5f})
    {
        ASSERT_TRUE(root);
        engine::Transform* t = root->transform()->Find(path);
        ASSERT_TRUE(t) << path;
        ASSERT_TRUE(t->gameObject()->activeInHierarchy()) << path << " is not shown";
        const auto corners = t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        input().FeedMouseMove({corners[0].x + (corners[2].x - corners[0].x) * at.x,
                               corners[0].y + (corners[2].y - corners[0].y) * at.y});
        Frames(1);
        input().FeedMouseButton(0, true);
        Frames(1);
        input().FeedMouseButton(0, false);
        Frames(1);
    }
    void PressKey(KeyCode key)
    {
        input().FeedKey(key, true);
        Frames(1);
        input().FeedKey(key, false);
        Frames(1);
    }
    // Rides until the rider crashes.
    void RideToCrash() { ASSERT_TRUE(StepUntil([] { return InState(LevelState::Crash); }, 60 * 300)); }

};

// Play, pause by key and resume by pointer (3-2-1), crash, revive with a
// key, crash again, game over, restart, then pause by the HUD's button and
// go home (through the interstitial that is due by then).
TEST_F(RunScreensSession, APlayerGoesThroughEveryScreenOfARunByPointerAndKey)
{
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    ASSERT_TRUE(Shown(Screens().hud()));
    EXPECT_FALSE(Shown(Screens().gameOver()));
    Frames(30);

    // Escape pauses and shows the pause screen; Resume counts down first.
    PressKey(KeyCode::Escape);
    ASSERT_TRUE(Shown(Screens().pause()));
    EXPECT_TRUE(Run()->paused());
    const float heldAt = Run()->runDistance();
    Click(Screens().pause(), "Buttons/Resume");
    EXPECT_TRUE(Run()->paused()) << "the count-down runs before the game does";
    EXPECT_TRUE(Screens().pause()->transform()->Find("Countdown")->gameObject()->activeSelf());
    const double resumeFrom = Now();
    ASSERT_TRUE(StepUntil([] { return !Run()->paused(); }, 60 * 3, false));
    EXPECT_NEAR(Now() - resumeFrom, 1.5, 0.1);
    EXPECT_FALSE(Shown(Screens().pause()));
    EXPECT_EQ(Run()->runDistance(), heldAt);
    // P does the same: pause, then the count-down.
    PressKey(KeyCode::P);
    ASSERT_TRUE(Shown(Screens().pause()));
    PressKey(KeyCode::P);
    EXPECT_TRUE(Run()->paused());
    ASSERT_TRUE(StepUntil([] { return !Run()->paused(); }, 60 * 3, false));
    EXPECT_FALSE(Shown(Screens().pause()));

    // The first crash: the crash screen, then the revive offer; a key pays.
    GameData::AddPresentKeys(1);
    const int keys = GameData::GetTotalKeyCount();
    RideToCrash();
    EXPECT_TRUE(Shown(Screens().crash()));
    EXPECT_FALSE(Shown(Screens().hud()));
    ASSERT_TRUE(StepUntil([] { return Shown(Screens().revive()); }, 60 * 8, false));
    EXPECT_TRUE(InState(LevelState::Revive));
    EXPECT_EQ(Run()->reviveCount(), 1);
    EXPECT_FALSE(Shown(Screens().crash()));
    Click(Screens().revive(), "Dialog/UseKey");
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 10, false));
    EXPECT_TRUE(Run()->revived());
    EXPECT_EQ(GameData::GetTotalKeyCount(), keys - 1);
    EXPECT_TRUE(Shown(Screens().hud()));
    EXPECT_FALSE(Shown(Screens().revive()));

    // The second crash offers nothing: a tap skips it into the game over.
    RideToCrash();
    Frames(10);
    Click(Screens().crash(), "Skip");
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 5, false));
    GameOverScreen* gameOver = Screens().gameOver();
    ASSERT_TRUE(CloseMissionNotices());
    ASSERT_TRUE(StepUntil([gameOver] { return gameOver->mainRoot->activeInHierarchy(); }, 10, false));
    const std::string shown = gameOver->distanceValue->text();
    // Whole metres, rounded as the screen's number format does.
    EXPECT_EQ(shown, std::to_string(std::lround(GameData::GetTravelledDistanceMax())) + "m");
    EXPECT_EQ(GameData::current->runCount, 1u) << "the run was folded into the save once";

    // Restart (no key left, so no head-start offer): a new run skips
    // nothing of the game scene and starts in play again.
    EXPECT_EQ(GameData::GetTotalKeyCount(), 0);
    Click(gameOver, "Main/Tabs/Restart");
    states.clear();
    ASSERT_TRUE(StepUntil([] { return Scene() == "Bridge"; }, 60, false));
    EXPECT_EQ(InterstitialPacing::gamesSinceAd, 1) << "a new player's first restart shows no interstitial";
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    EXPECT_EQ(Run()->reviveCount(), 0);
    Frames(30);

    // The HUD's pause button, then Home: the second restart is due an
    // interstitial, which holds the game muted before home loads.
    Click(Screens().hud(), "Pause");
    ASSERT_TRUE(Shown(Screens().pause()));
    const int interstitials = StandInAds::instance->interstitialsShown;
    Click(Screens().pause(), "Buttons/Home");
    ASSERT_TRUE(StepUntil([] { return RunRestart::waitingOnAd(); }, 60, false));
    EXPECT_TRUE(RunStateMachine::muted());
    const size_t stateCount = states.size();
    Frames(30);
    EXPECT_EQ(states.size(), stateCount) << "the run left stays where it was behind the interstitial";
    EXPECT_EQ(GameData::travelledDistance, 0.0f);
    EXPECT_EQ(StandInAds::instance->interstitialsShown, interstitials + 1);
    EXPECT_EQ(InterstitialPacing::gamesSinceAd, 0);
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 5, false));
    EXPECT_FALSE(RunStateMachine::muted());
    EXPECT_EQ(GameData::current->runCount, 1u) << "a run left from the pause screen is not a finished run";
}

// The offer's countdown stands still while an ad covers the game, a tap
// cuts what is left to a quarter, and its end is the game over.
TEST_F(RunScreensSession, TheReviveCountdownStandsWhileMutedAndItsEndIsTheGameOver)
{
    // Any crash away from the start qualifies against no best distance.
    GameData::current->travelledDistanceMax = 0.0f;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    RideToCrash();
    ASSERT_TRUE(StepUntil([] { return Shown(Screens().revive()); }, 60 * 8, false));
    ReviveScreen* revive = Screens().revive();
    EXPECT_TRUE(revive->watchAdOffer->activeSelf()) << "no key: the video offer";
    EXPECT_FALSE(revive->useKeyOffer->activeSelf());
    Frames(30);
    RunStateMachine::MuteGame();
    const float fill = revive->countdownFill->fillAmount();
    Frames(60 * 10);
    EXPECT_TRUE(InState(LevelState::Revive));
    EXPECT_FLOAT_EQ(revive->countdownFill->fillAmount(), fill);
    RunStateMachine::UnmuteGame();
    // About 4.5 s were left: a tap leaves a little over one.
    Click(revive, "Hurry", {0.1f, 0.1f});
    EXPECT_LT(revive->countdownFill->fillAmount(), 0.25f);
    const double from = Now();
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 3, false));
    EXPECT_LT(Now() - from, 1.3);
    EXPECT_FALSE(Shown(Screens().revive()));
    EXPECT_TRUE(Shown(Screens().gameOver()));

    // With a key, Restart offers a head start first; spending the key keeps
    // the power-up for the next run, which then loads.
    GameOverScreen* gameOver = Screens().gameOver();
    ASSERT_TRUE(CloseMissionNotices());
    ASSERT_TRUE(StepUntil([gameOver] { return gameOver->mainRoot->activeInHierarchy(); }, 10, false));
    GameData::AddPresentKeys(1);
    const int keys = GameData::GetTotalKeyCount();
    engine::Prefs::DeleteKey(HeadStartDialog::SETTING);
    Click(gameOver, "Main/Tabs/Restart");
    ASSERT_TRUE(Shown(Screens().headStart()));
    EXPECT_EQ(Scene(), "Level");
    Click(Screens().headStart(), "Dialog/UseKey");
    EXPECT_EQ(GameData::GetTotalKeyCount(), keys - 1);
    const std::string powerup = engine::Prefs::GetString(HeadStartDialog::SETTING, "");
    bool offered = false;
    for (const auto& option : Screens().headStart()->headStarts)
        offered = offered || option.ID == powerup;
    EXPECT_TRUE(offered) << powerup;
    EXPECT_TRUE(RunStateMachine::restartedLevel);
    EXPECT_TRUE(StepUntil([] { return Scene() == "Bridge"; }, 60, false));
    EXPECT_TRUE(StepUntil([] { return Scene() == "Level"; }, 60 * 10, false));
}

// Without a key the offer is a video: the game is muted while it plays,
// the key it earns is spent at once on the revive, and the paid-out video
// holds back the next interstitial.
TEST_F(RunScreensSession, AVideoEarnsTheKeyThatPaysForTheRevive)
{
    GameData::current->travelledDistanceMax = 0.0f;
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    RideToCrash();
    ASSERT_TRUE(StepUntil([] { return Shown(Screens().revive()); }, 60 * 8, false));
    const int keys = GameData::GetTotalKeyCount();
    InterstitialPacing::delayInterstitial = false;
    Click(Screens().revive(), "Dialog/WatchAd");
    EXPECT_TRUE(RunStateMachine::muted());
    EXPECT_TRUE(StandInAds::instance->showing());
    EXPECT_TRUE(InState(LevelState::Revive));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 5, false));
    EXPECT_FALSE(RunStateMachine::muted());
    EXPECT_TRUE(Run()->revived());
    EXPECT_EQ(GameData::GetTotalKeyCount(), keys);
    EXPECT_TRUE(InterstitialPacing::delayInterstitial);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

// A frame of a run drawn off-screen: the HUD over it, its counters and
// pause button where the layout puts them, reading the run's distance.
TEST_F(RunScreensSession, TheHUDIsDrawnOverTheRunWithItsCounters)
{
    constexpr int W = 640, H = 360;
    testsupport::RasterCanvas ui(W, H, engine::Color(0, 0, 0, 0));
    engine::Screen::SetSize(W, H);
    // Riding from the opening's second shot on.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play) && Run()->allowInput; }, 60 * 30));
    StepUntil([] { return false; }, 60);
    ASSERT_GT(Run()->runDistance(), 10.0f);
    engine::Engine::SetCanvas(&ui);
    StepUntil([] { return false; }, 1, false);
    engine::Engine::SetCanvas(nullptr);
    engine::Screen::Reset();
    const auto* distance = Screens().hud()->transform()->Find("Distance")->gameObject()->GetComponent<engine::Text>();
    // The readout shows whole metres of the run's distance (a frame behind
    // at most).
    ASSERT_FALSE(distance->text().empty());
    EXPECT_EQ(distance->text().back(), 'm');
    EXPECT_NEAR(std::stof(distance->text()), GameData::travelledDistance, 1.5f);

    auto count = [&ui](int x0, int y0, int x1, int y1, const std::function<bool(engine::Color)>& is) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += is(ui.At(x, y)) ? 1 : 0;
        return n;
    };
    auto white = [](engine::Color c) { return c.a > 0.9f && c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; };
    auto yellow = [](engine::Color c) { return c.a > 0.9f && c.r > 0.85f && c.g > 0.65f && c.b < 0.45f; };
    auto drawn = [](engine::Color c) { return c.a > 0.05f; };
    // The coin icon at the top left.
    EXPECT_GT(count(10, H - 45, 45, H - 10, yellow), 100) << "the coin counter's icon";
    // The distance in white at the top middle.
    EXPECT_GT(count(W / 2 - 60, H - 45, W / 2 + 60, H - 5, white), 40) << "the distance readout";
    // The pause button's two bars at the top right.
    EXPECT_GT(count(W - 60, H - 50, W - 10, H - 10, white), 60) << "the pause button";
    // The middle and bottom of the screen are left to the run.
    EXPECT_LT(count(0, 0, W, H / 2, drawn), W * H / 50);
}

// The rider's trick chain reaches the HUD's trick line: titles newest
// first with the chain's coins, then the payout half a second after the
// chain ends, into the run's coins.
TEST_F(RunScreensSession, TheRidersTrickChainShowsOnTheHUDAndPaysIntoTheRun)
{
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    Frames(2);
    TrickController* tricks = Run()->rider().tricks;
    ASSERT_TRUE(tricks);
    UITricks* line = Screens().tricks();
    ASSERT_TRUE(line && line->gameObject()->activeInHierarchy());
    TrickData ollie;
    ollie.title = "Ollie";
    TrickData kickflip;
    kickflip.title = "Kickflip";
    const std::vector<TrickController::TrickState> chain{{1, &ollie, 0.0f, true}, {2, &kickflip, 0.0f, true}};
    tricks->onReward.Invoke(chain, 12, 1);
    EXPECT_EQ(line->chainTxt->text(), "Kickflip + Ollie");
    EXPECT_EQ(line->coinTxt->text(), "12");
    const int coins = GameData::coinsCollected;
    const int trickCoins = GameData::trickCoinsCollected;
    tricks->onFinalize.Invoke(24);
    EXPECT_EQ(line->coinTxt->text(), "+24");
    Frames(20);
    EXPECT_EQ(GameData::coinsCollected, coins);
    Frames(20);
    EXPECT_EQ(GameData::coinsCollected, coins + 24);
    EXPECT_EQ(GameData::trickCoinsCollected, trickCoins + 24);
}

// Leaving a run in its order: the next course is drawn afresh, traffic
// stops, the run's counters are cleared before anything loads; then an
// interstitial when one is due (ads not removed, one loaded), and the next
// scene once it has closed, or after the wait's limit when it never does.
TEST_F(RunScreensSession, TheRestartTearsDownThenPacesTheInterstitialThenLoads)
{
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 30, false));
    StandInAds* ads = StandInAds::Ensure();
    ASSERT_TRUE(ads);
    struct Row {
        bool toHome, noAd, adsRemoved, loaded;
        float adSeconds;
        bool firstAd;
        int gamesBefore;
        bool shown;
        const char* scene;
        double waitAtLeast;
    };
    const float never = -1.0f;
    const std::vector<Row> rows{
        // A returning player's first restart of the process: shown at once.
        {false, false, false, true, 1.0f, true, 0, true, "Bridge", 1.0},
        {true, false, false, true, 1.0f, true, 0, true, "Home", 1.0},
        // Not due yet (one restart after the last ad, limit 2).
        {true, false, false, true, 1.0f, false, 0, false, "Home", 0.0},
        // Due at the second restart.
        {true, false, false, true, 1.0f, false, 1, true, "Home", 1.0},
        // No ad asked for, ads removed, or none loaded: straight on.
        {true, true, false, true, 1.0f, true, 5, false, "Home", 0.0},
        {true, false, true, true, 1.0f, true, 5, false, "Home", 0.0},
        {false, false, false, false, 1.0f, true, 5, false, "Bridge", 0.0},
        // An interstitial that never closes is taken down after the limit.
        {true, false, false, true, never, true, 0, true, "Home", RunRestart::INTERSTITIAL_WAIT_LIMIT},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        if (Scene() != "Home") {
            engine::SceneManager::LoadScene("Home");
            Frames(2);
        }
        InterstitialPacing::Reset(engine::Clock::UtcNow(), false);
        InterstitialPacing::firstAd = r.firstAd;
        InterstitialPacing::gamesSinceAd = r.gamesBefore;
        GameData::adsRemoved = r.adsRemoved;
        ads->interstitialLoaded = r.loaded;
        ads->interstitialSeconds = r.adSeconds;
        WorldBuilder::rngSeed = 1234;
        VehicleSpawner::bAllowUpdates = true;
        GameData::travelledDistance = 99.0f;
        const int shownBefore = ads->interstitialsShown;
        std::string loaded;
        const engine::EventToken load =
            engine::SceneManager::sceneLoaded.Subscribe([&loaded](engine::Scene& s) { loaded = s.name(); });
        const double from = Now();
        RunRestart::Restart(r.toHome, r.noAd, true);
        EXPECT_EQ(WorldBuilder::rngSeed, -1);
        EXPECT_FALSE(VehicleSpawner::bAllowUpdates);
        EXPECT_EQ(GameData::travelledDistance, 0.0f);
        EXPECT_EQ(ads->interstitialsShown - shownBefore, r.shown ? 1 : 0);
        EXPECT_EQ(InterstitialPacing::gamesSinceAd, r.shown ? 0 : r.gamesBefore + (r.noAd ? 0 : 1));
        EXPECT_EQ(RunRestart::waitingOnAd(), r.shown);
        EXPECT_EQ(RunStateMachine::muted(), r.shown);
        const bool reached = StepUntil([&loaded] { return !loaded.empty(); }, 60 * 40, false);
        engine::SceneManager::sceneLoaded.Unsubscribe(load);
        ASSERT_TRUE(reached);
        EXPECT_EQ(loaded, r.scene);
        EXPECT_GE(Now() - from, r.waitAtLeast);
        EXPECT_LT(Now() - from, r.waitAtLeast + 0.5);
        EXPECT_FALSE(RunStateMachine::muted());
        EXPECT_TRUE(InterstitialAd::IsClosed());
        // The bridge goes on to the game scene before the next row.
        if (std::string(r.scene) == "Bridge") {
            ASSERT_TRUE(StepUntil([] { return Scene() == "Level"; }, 60 * 10, false));
        }
    }
    GameData::adsRemoved = false;
}

// The pacing rule over its inputs.
TEST(InterstitialPacingRule, DecidesByRunsAndForegroundTimeWithinTheLimits)
{
    using namespace std::chrono_literals;
    const engine::UtcDateTime t0 = engine::Clock::UtcNow();
    struct Row {
        bool firstTime, firstAd;
        int gamesBefore;
        std::chrono::seconds elapsed;
        InterstitialPacing::Limits limits;
        bool due;
    };
    const InterstitialPacing::Limits start{};
    InterstitialPacing::Limits minimums = start;
    minimums.minimumGames = 3;
    minimums.minimumSeconds = 30;
    const std::vector<Row> rows{
        {false, true, 0, 1s, start, true},     // first restart of a returning player's process
        {true, true, 0, 1s, start, false},     // a new player: two restarts or 90 s first
        {true, true, 1, 1s, start, true},      // ... the second restart
        {true, true, 0, 90s, start, true},     // ... or 90 s
        {false, false, 0, 89s, start, false},  // after an ad: one restart, under 90 s
        {false, false, 1, 10s, start, true},   // the second restart
        {false, false, 0, 90s, start, true},   // 90 s of play
        {false, true, 5, 10s, minimums, false}, // under the minimum seconds
        {false, true, 1, 60s, minimums, false}, // under the minimum games
        {false, true, 2, 60s, minimums, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        InterstitialPacing::Reset(t0, r.firstTime);
        InterstitialPacing::firstAd = r.firstAd;
        InterstitialPacing::gamesSinceAd = r.gamesBefore;
        InterstitialPacing::SetLimits(r.limits);
        InterstitialPacing::delayInterstitial = true;
        EXPECT_EQ(InterstitialPacing::Decide(t0 + r.elapsed), r.due);
        EXPECT_EQ(InterstitialPacing::gamesSinceAd, r.gamesBefore + 1);
        EXPECT_FALSE(InterstitialPacing::delayInterstitial);
    }
    InterstitialPacing::SetLimits(start);

    // Time in the background does not count; a clock set back adds nothing.
    InterstitialPacing::Reset(t0, false);
    InterstitialPacing::firstAd = false;
    InterstitialPacing::OnApplicationPause(true, t0 + 30s);
    InterstitialPacing::OnApplicationPause(false, t0 + 600s);
    EXPECT_FALSE(InterstitialPacing::Decide(t0 + 650s));
    EXPECT_DOUBLE_EQ(InterstitialPacing::secondsSinceAd, 80.0);
    InterstitialPacing::Decide(t0 + 500s);
    EXPECT_DOUBLE_EQ(InterstitialPacing::secondsSinceAd, 80.0);
    // A shown ad starts the counts again and ends the first-time rule.
    InterstitialPacing::Reset(t0, true);
    InterstitialPacing::AdShown();
    EXPECT_FALSE(GameManager::firstTimePlayerAds);
    EXPECT_FALSE(InterstitialPacing::firstAd);
    EXPECT_EQ(InterstitialPacing::DebugText(),
              "runs = 2(2)\ngamesSinceAd = 0\ntime = 90(90)\ntimeSinceAd = m0::s0\nshowAdNow = False");
    // The minutes component: an hour and 100.5 s reads m1::s40.
    InterstitialPacing::secondsSinceAd = 3700.5;
    EXPECT_NE(InterstitialPacing::DebugText().find("timeSinceAd = m1::s40\n"), std::string::npos)
        << InterstitialPacing::DebugText();
    InterstitialPacing::Reset(engine::Clock::UtcNow(), false);
}

// The run's coin fly-in: a coin picked up in play flies from the course
// into the HUD's counter; the coins a video earns on the game over fly in
// over the results, a burst of coin swatches on the run's canvas from the
// offer's banner into the game over's coin counter, which counts up as
// they land.
TEST_F(RunScreensSession, TheGameOversEarnedCoinsFlyIntoItsCoinCounter)
{
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 30));
    CoinBlinger* blinger = CoinBlinger::instance;
    ASSERT_TRUE(blinger && blinger == Screens().coinFlyIn()) << "the run's screens hold the fly-in";
    ASSERT_TRUE(blinger->transform()->IsChildOf(Screens().canvas()->transform()));
    EXPECT_EQ(blinger->coinTargetNode.Get(), Screens().hud()->transform()->Find("Coins/Icon"))
        << "in play the coins land on the HUD's counter";
    // A coin picked up on the course flies from where the run camera sees
    // it, a point of the canvas, into the HUD's counter.
    ASSERT_TRUE(StepUntil([blinger] {
        for (const auto& [id, b] : blinger->activeBlings)
            if (b.value == 1)
                return true;
        return false;
    }, 60 * 60));
    {
        const glm::vec2 canvas = Screens().canvas()->GetComponent<engine::RectTransform>()->sizeDelta();
        const auto box = Screens().hud()->transform()->Find("Coins/Icon")->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const glm::vec2 hud = blinger->ConvertPosition(glm::vec2((box[0].x + box[2].x) * 0.5f, (box[0].y + box[2].y) * 0.5f));
        const BlingCoin* picked = nullptr;
        for (const BlingCoin* coin : blinger->coins)
            if (coin->blingId != BlingCoin::NO_BLING && blinger->activeBlings.at(coin->blingId).value == 1)
                picked = coin;
        ASSERT_TRUE(picked);
        EXPECT_GT(picked->startPosition.x, 0.0f);
        EXPECT_LT(picked->startPosition.x, canvas.x);
        EXPECT_GT(picked->startPosition.y, 0.0f);
        EXPECT_LT(picked->startPosition.y, canvas.y);
        EXPECT_NEAR(picked->finalPosition.x, hud.x, 0.5f);
        EXPECT_NEAR(picked->finalPosition.y, hud.y, 0.5f);
    }
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 320));
    GameOverScreen* gameOver = Screens().gameOver();
    ASSERT_TRUE(CloseMissionNotices());
    ASSERT_TRUE(StepUntil([gameOver] { return gameOver->mainRoot->activeInHierarchy(); }, 10, false));
    ASSERT_TRUE(StepUntil([blinger] { return blinger->activeBlings.empty(); }, 60 * 5, false)) << "mission coins landed";
    engine::Transform* counter = gameOver->transform()->Find("Main/Wallet/Icon");
    ASSERT_TRUE(counter);
    EXPECT_EQ(blinger->coinTargetNode.Get(), counter) << "after the run, the game over's counter";
    auto* wallet = gameOver->transform()->Find("Main/Wallet/Value")->gameObject()->GetComponent<engine::Text>();
    const int32_t coins = GameData::GetTotalCoinCount();
    ASSERT_TRUE(StepUntil([&] { return wallet->text() == std::to_string(coins); }, 60 * 3, false))
        << "the counter shows the total: " << wallet->text();

    // One frame drawn off-screen.
    auto isCoin = [](engine::Color c) {
        return std::fabs(c.r - 1.0f) < 0.06f && std::fabs(c.g - 0xD2 / 255.0f) < 0.06f &&
               std::fabs(c.b - 0x3F / 255.0f) < 0.06f;
    };
    auto draw = [&] {
        auto frame = std::make_unique<testsupport::RasterCanvas>(engine::Screen::width(), engine::Screen::height());
        engine::Engine::SetCanvas(frame.get());
        Frames(1);
        engine::Engine::SetCanvas(nullptr);
        return frame;
    };
    const auto resting = draw();

    gameOver->OnCoinAdShowResult("Coins", 80);
    ASSERT_EQ(blinger->activeBlings.size(), 1u);
    const CoinBlinger::BlingState burst = blinger->activeBlings.begin()->second;
    EXPECT_EQ(burst.value, 80);
    EXPECT_EQ(burst.total, CoinBlinger::MAX_SHOWN);
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins + 80);
    ASSERT_TRUE(blinger->burstSound && blinger->collectSound);
    EXPECT_TRUE(blinger->burstSound->isPlaying()) << "a burst whooshes out";
    EXPECT_FALSE(blinger->collectSound->isPlaying()) << "nothing landed yet";
    const glm::vec3 banner = gameOver->earnCoinsBannerPos ? gameOver->earnCoinsBannerPos->position() : glm::vec3(0.0f);
    const glm::vec2 from = blinger->ConvertPosition(glm::vec2(banner));
    const auto box = counter->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const glm::vec2 to = blinger->ConvertPosition(glm::vec2((box[0].x + box[2].x) * 0.5f, (box[0].y + box[2].y) * 0.5f));
    EXPECT_GT(glm::length(to), 100.0f) << "not the canvas's corner";
    int flying = 0;
    for (const BlingCoin* coin : blinger->coins)
        if (coin->blingId == burst.id) {
            ++flying;
            EXPECT_TRUE(coin->transform()->IsChildOf(Screens().canvas()->transform())) << "on the run's canvas";
            EXPECT_NEAR(coin->startPosition.x, from.x, 0.5f);
            EXPECT_NEAR(coin->startPosition.y, from.y, 0.5f);
            EXPECT_NEAR(coin->finalPosition.x, to.x, 0.5f) << "into the game over's counter";
            EXPECT_NEAR(coin->finalPosition.y, to.y, 0.5f) << "into the game over's counter";
        }
    EXPECT_EQ(flying, CoinBlinger::MAX_SHOWN);

    // Mid-flight, the coins are drawn where they stand, over the results:
    // the middle of every coin on the screen is coin-coloured where the
    // frame before the burst was not.
    Frames(10);
    const auto flight = draw();
    int sampled = 0, drawn = 0;
    for (const BlingCoin* coin : blinger->coins) {
        if (!coin->gameObject()->activeInHierarchy())
            continue;
        const auto c = coin->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const int x = static_cast<int>((c[0].x + c[2].x) * 0.5f), y = static_cast<int>((c[0].y + c[2].y) * 0.5f);
        if (x < 0 || y < 0 || x >= flight->width() || y >= flight->height() || isCoin(resting->At(x, y)))
            continue;
        ++sampled;
        drawn += isCoin(flight->At(x, y));
    }
    EXPECT_GT(sampled, 10) << "coins over the results";
    EXPECT_EQ(drawn, sampled) << "the flying coins are drawn";
    EXPECT_EQ(wallet->text(), std::to_string(coins)) << "held until the coins land";
    bool chimed = false;
    ASSERT_TRUE(StepUntil(
        [blinger, &chimed] {
            chimed = chimed || blinger->collectSound->isPlaying();
            return blinger->activeBlings.empty();
        },
        60 * 4, false))
        << "every coin landed";
    EXPECT_TRUE(chimed) << "the first coin home chimes";
    EXPECT_EQ(blinger->collectSound->clip(), blinger->multipleBurstCollect) << "a burst's chime";
    EXPECT_EQ(wallet->text(), std::to_string(coins + 80)) << "counted up as they landed";
    for (const BlingCoin* coin : blinger->coins)
        EXPECT_FALSE(coin->gameObject()->activeSelf()) << "no coin left flying";
}

} // namespace
} // namespace korvan
