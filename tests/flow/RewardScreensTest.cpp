// The front end's present page and prize wheels in a whole game process,
// clicked through as a player would (their pictures: RewardScreensRenderTest).
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "course/KorvanThemeInfo.h"
#include "flow/FrontEnd.h"
#include "flow/GameProcessFixture.h"
#include "screens/SplashScreen.h"
#include "screens/InsufficientFundsDialog.h"
#include "screens/PresentScreen.h"
#include "screens/PrizeWheelScreen.h"
#include "shop/PrizeWheelSpin.h"
#include "shop/RewardChestManager.h"
#include "world/BlingCoin.h"
#include "world/CoinBlinger.h"
#include "ui/ScreenManagerMain.h"
#include "engine/base/Clock.h"
#include "online/TimeChecker.h"
#include "online/ZindleHttp.h"
#include "platform/AnalyticsService.h"
#include "screens/AdService.h"
#include "screens/ItemPrizeDisplay.h"
#include "server/LocalServer.h"
#include "shop/PrizeWheelEnhancementManager.h"
#include "shop/PrizeWheelItem.h"
#include "engine/ui/RectTransform.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Screen.h"
#include "support/RasterCanvas.h"

#include <glm/geometric.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace korvan {
namespace {

// Rewarded videos that are always there and end with the given reward.
class VideoAds : public AdService {
public:
    // Handed to onResult for every video, so a test can change it between two clicks to play a
    // video that pays out or one that doesn't.
    std::string reward = "Enhance";
    // Counts videos that end without their reward too, so it can be higher than the number of
    // enhancement steps applied.
    int shown = 0;
    bool IsRewardedVideoAvailable() const override { return true; }
    // Both callbacks run before this returns, the result first and then the close. A click that
    // starts a video has therefore had its full effect by the next line of the test, with no
    // frames to step in between. Either callback may be empty.
    void ShowRewardedVideo(const std::string&, const std::string&, int, std::function<void(const std::string&, int)> onResult,
                           std::function<void()> onClosed) override
    {
        ++shown;
        if (onResult)
            onResult(reward, 1);
        if (onClosed)
            onClosed();
    }
};

// Each test runs in its own game session, with no prize-wheel spin left over from the one before.
// Tests may end and start sessions themselves to play a restart; TearDown then ends whichever
// session is the last.
class RewardScreensTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        // Has to come before StartSession: a pending spin is granted at start-up, so one left by
        // an earlier test would change the coins and the tallies of this one.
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
        // The scene name is the only sign of arrival used here; a wait of 600 frames without it
        // gives null, which the callers assert on.
        auto inHome = [] { return engine::SceneManager::ActiveScene().name() == "Home"; };
        if (!StepUntil(inHome, 60 * 10, false))
            return nullptr;
        // A condition that is never true makes StepUntil run its full count, so this is simply
        // "step 40 frames". The same form is used throughout the tests below.
        StepUntil([] { return false; }, 40, false);
        engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
        engine::GameObject* screens = frontEnd ? frontEnd->GetComponent<FrontEnd>()->screens : nullptr;
        // The transform belongs to the running session's scene. After EndSession and StartSession
        // the old pointer must be dropped and ReachHome called again.
        return screens ? screens->transform() : nullptr;
    }

    // True only if the object and all its parents are active. A path that isn't found also gives
    // false, so a check that something is hidden means most where the same path is seen shown
    // elsewhere in the test.
    static bool Shown(engine::Transform* root, const char* path)
    {
        engine::Transform* t = root->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }

    // A missing object and one without a Text both give an empty string, so comparing with real
    // text also proves that the label is there.
    static std::string TextAt(engine::Transform* root, const char* path)
    {
        engine::Transform* t = root->Find(path);
        auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text() : std::string();
    }
};

// Follows one present from the front page to the grant. The order of the opening is proved by
// checking, at each stage, that the next one hasn't happened yet: sound, sparkles off, coin burst,
// then the prize label.
TEST_F(RewardScreensTest, TheDuePresentIsShownOnTheFrontPageOpenedWithItsRevealAndGranted)
{
    GameData::current->presentsCollected = 0; // the first present is due
    // The animation events further down are compared with plain counts such as 1, which works only
    // if nothing from before this point is in the tally.
    SessionTally::Clear();
    const int32_t coins = GameData::GetTotalCoinCount();
    const long opened = SessionTally::Count("presents-opened");
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Shown(root, "Home/Front/PresentIndicator")) << "a due present shows on the front page";

    ClickElement(*root, "Home/Front/PresentIndicator");
    ASSERT_TRUE(Shown(root, "Home/Present/Box"));
    // The box is dressed in the theme's present colour.
    const auto* theme = dynamic_cast<const KorvanThemeInfo*>(ThemeInfo::current());
    ASSERT_TRUE(theme);
    const engine::Color boxColour = root->Find("Home/Present/Box")->gameObject()->GetComponent<engine::Image>()->color();
    EXPECT_NEAR(boxColour.r, theme->titleScreen.PresentColor.r, 0.01f);
    EXPECT_NEAR(boxColour.g, theme->titleScreen.PresentColor.g, 0.01f);
    EXPECT_NEAR(boxColour.b, theme->titleScreen.PresentColor.b, 0.01f);
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel"));
    // Its sparkles stand on a ring round it, a sixth of a turn apart from
    // the top, each turned to face out; the glow in the middle stays out
    // of the ring.
    StepUntil([] { return false; }, 1, false);
    engine::Transform* ring = root->Find("Home/Present/Box/Sparkles");
    ASSERT_TRUE(ring);
    // The order of the children matters: the glow is child 0 and the six sparkles are children 1
    // to 6, hence the i + 1 below.
    ASSERT_EQ(ring->childCount(), 7u);
    ASSERT_EQ(ring->GetChild(0)->gameObject()->name(), "Glow");
    EXPECT_NEAR(glm::length(ring->GetChild(0)->localPosition()), 0.0f, 0.01f);
    EXPECT_GE(SessionTally::Count("layouts.ignored"), 1);
    for (size_t i = 0; i < 6; ++i) {
        const glm::vec3 at = ring->GetChild(i + 1)->localPosition();
        // Clockwise from the top on a radius of 170: i = 0 is 90 degrees, at (0, 170); i = 1 is 30
        // degrees, about (147.2, 85); i = 3 is -90 degrees, at (0, -170).
        const float a = glm::radians(90.0f - 60.0f * static_cast<float>(i));
        EXPECT_NEAR(at.x, 170.0f * std::cos(a), 0.5f) << i;
        EXPECT_NEAR(at.y, 170.0f * std::sin(a), 0.5f) << i;
    }

    // Taken just before the box is opened, so sounds played on the way here don't count towards
    // the lid's one.
    const long sounds = SessionTally::Count("animation-events.play-sound");
    CoinBlinger* blinger = CoinBlinger::instance;
    ASSERT_TRUE(blinger) << "the front end's coin fly-in";
    ASSERT_TRUE(blinger->activeBlings.empty());
    EXPECT_EQ(TextAt(root, "Home/Present/Coins/Value"), std::to_string(coins)) << "the page's coin counter";
    // The coin-coloured pixels of one frame of the screens.
    const engine::Color coinColour(1.0f, 0xD2 / 255.0f, 0x3F / 255.0f, 1.0f);
    // Draws into a canvas for exactly one frame, so each call also moves the game on by a frame.
    // The canvas is a local, and the engine is given its address, so it must be taken away again
    // before the lambda returns.
    auto coinPixels = [&] {
        testsupport::RasterCanvas frame(engine::Screen::width(), engine::Screen::height());
        engine::Engine::SetCanvas(&frame);
        StepUntil([] { return false; }, 1, false);
        engine::Engine::SetCanvas(nullptr);
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const engine::Color c = frame.At(x, y);
                // Each comparison adds 0 or 1. The tolerance of 0.06 per channel is about 15 steps
                // out of 255.
                n += std::fabs(c.r - coinColour.r) < 0.06f && std::fabs(c.g - coinColour.g) < 0.06f &&
                     std::fabs(c.b - coinColour.b) < 0.06f;
            }
        return n;
    };
    // Other things on the page can have the coin colour too, so the later pictures are judged by
    // how far they differ from this one.
    const int restingCoinPixels = coinPixels();
    // Read before the click; the id having moved on by exactly one at the end shows that no second
    // burst was started.
    const int bursts = blinger->nextBlingId;
    ClickElement(*root, "Home/Present/Box");
    // The box's opening animation: its lid pops with a sound, the sparkles
    // go a moment later, the won coins fly out of the box, and its end
    // reveals the prize.
    EXPECT_EQ(SessionTally::Count("animation-events.play-sound"), sounds + 1);
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel"));
    // The wait ends on the first frame without the sparkles, which leaves the checks below looking
    // at the moment between the sparkles and the coins.
    EXPECT_TRUE(StepUntil([&] { return !Shown(root, "Home/Present/Box/Sparkles"); }, 30, false));
    EXPECT_EQ(SessionTally::Count("animation-events.disable-object"), 1);
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel")) << "the lid is still flying";
    ASSERT_TRUE(StepUntil([&] { return SessionTally::Count("animation-events.coin-bling") == 1; }, 60, false));
    {
        // One burst of the present's 100 coins (50 shown), every coin
        // starting where the box stands on the coin canvas.
        ASSERT_EQ(blinger->activeBlings.size(), 1u);
        // A reference into activeBlings, which empties once the coins have landed. It is used only
        // inside this block, where no frame is stepped.
        const CoinBlinger::BlingState& burst = blinger->activeBlings.begin()->second;
        EXPECT_EQ(burst.value, 100);
        EXPECT_EQ(burst.total, CoinBlinger::MAX_SHOWN);
        // Corners 0 and 2 lie diagonally opposite, so their mean is the middle of the element.
        // ConvertPosition then brings it into the space in which the coins keep their start and
        // final positions.
        auto middle = [&](const char* path) {
            const auto c = root->Find(path)->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
            return blinger->ConvertPosition(glm::vec2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f));
        };
        const glm::vec2 from = middle("Home/Present/Box"), to = middle("Home/Present/Coins/Icon");
        int flying = 0;
        for (const BlingCoin* coin : blinger->coins)
            if (coin->blingId == burst.id) {
                ++flying;
                EXPECT_NEAR(coin->startPosition.x, from.x, 0.5f);
                EXPECT_NEAR(coin->startPosition.y, from.y, 0.5f);
                EXPECT_NEAR(coin->finalPosition.x, to.x, 0.5f) << "into the counter";
                EXPECT_NEAR(coin->finalPosition.y, to.y, 0.5f) << "into the counter";
            }
        EXPECT_EQ(flying, CoinBlinger::MAX_SHOWN);
    }
    // Drawn: a swarm of coins over the page while the counter holds.
    StepUntil([] { return false; }, 10, false);
    // 4000 more pixels than at rest, the area of ten coins of 20 by 20. With 50 in the air this
    // leaves ample room for coins that overlap.
    EXPECT_GT(coinPixels(), restingCoinPixels + 20 * 20 * 10) << "the flying coins are drawn";
    EXPECT_EQ(TextAt(root, "Home/Present/Coins/Value"), std::to_string(coins)) << "held until the coins land";
    EXPECT_FALSE(Shown(root, "Home/Present/PrizeLabel")) << "the coins fly before the reveal";
    EXPECT_TRUE(StepUntil([&] { return Shown(root, "Home/Present/PrizeLabel"); }, 120, false)) << "the reveal";
    EXPECT_EQ(SessionTally::Count("animation-events.call-event"), 1);
    EXPECT_EQ(SessionTally::Count("animation-events.send-message"), 1) << "the clip's end told the screen";
    // The counter is read only after the last burst has gone, because it climbs while coins land
    // and would show some value in between before that.
    EXPECT_TRUE(StepUntil([&] { return blinger->activeBlings.empty(); }, 60 * 4, false)) << "every coin landed";
    EXPECT_EQ(TextAt(root, "Home/Present/Coins/Value"), std::to_string(coins + 100)) << "counted up as they landed";
    StepUntil([] { return false; }, 2, false);
    // The allowance of 6400 pixels is for the coin on the prize label, which wasn't shown when the
    // resting picture was taken.
    EXPECT_LE(coinPixels(), restingCoinPixels + 80 * 80) << "no coin left flying (the prize label's coin shows)";
    EXPECT_EQ(blinger->nextBlingId, bursts + 1) << "one fly-in only";
    EXPECT_TRUE(Shown(root, "Home/Present/PrizeLabel/Coin"));
    EXPECT_FALSE(Shown(root, "Home/Present/Box/Lid")) << "the box is open";
    EXPECT_FALSE(Shown(root, "Home/Present/Box/Hint")) << "no tap hint over the prize";
    EXPECT_EQ(TextAt(root, "Home/Present/PrizeLabel/Amount"), "100");
    EXPECT_EQ(GameData::GetTotalCoinCount(), coins + 100);
    EXPECT_EQ(SessionTally::Count("presents-opened"), opened + 1);
    EXPECT_FALSE(GameData::EligibleForPresentForDay()) << "the next one is 6 hours away";

    ClickElement(*root, "Home/Present/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));
    EXPECT_FALSE(Shown(root, "Home/Front/PresentIndicator")) << "no present due any more";
}

// Spins the costume wheel, stops the game mid-spin and restarts it twice. The first restart must
// settle the spin exactly as promised at launch, the second must find nothing left to settle.
TEST_F(RewardScreensTest, AWheelIsChosenSpunChargedAndItsPrizeShownAndASpinCutShortLandsAfterARestart)
{
    GameData::AddPresentCoins(1000);
    // Read after the 1000 coins are added, so every later balance is relative to it, whatever the
    // game started with.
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
    // Copied out, since the pending spin is gone once the restart has granted it and the angle is
    // still needed for comparison then.
    const float promised = PrizeWheelSpin::Pending()->restingAngle;

    // The wheel ticks as its segments pass the arm, which kicks with them.
    const long ticks = SessionTally::Count("wheel-ticks");
    engine::Transform* arm = root->Find("PrizeWheel/Wheels/CostumeWheel/Arm");
    ASSERT_TRUE(arm);
    float kick = 0.0f;
    // The largest kick over 30 frames is kept, because in any single frame the arm may be between
    // two rods and nearly at rest.
    for (int frame = 0; frame < 30; ++frame) {
        StepUntil([] { return false; }, 1, false);
        kick = std::max(kick, std::fabs(glm::degrees(glm::angle(arm->localRotation()))));
    }
    EXPECT_GT(SessionTally::Count("wheel-ticks"), ticks + 3) << "a tick a segment";
    EXPECT_GT(kick, 3.0f) << "the arm kicks as the rods pass";
    size_t tickSources = 0;
    for (size_t i = 0; i < arm->parent()->childCount(); ++i)
        tickSources += arm->parent()->GetChild(i)->gameObject()->name() == "Tick";
    EXPECT_EQ(tickSources, 3u) << "three sources take turns";

    // The game stops mid-spin and starts again.
    EndSession();
    // Read between the two sessions, so an increase can come only from the start that follows.
    const long atStart = SessionTally::Count("wheel-spins.granted-at-start");
    StartSession(4243);
    // The restart built a new scene, so the screens' root has to be looked up afresh.
    root = ReachHome();
    ASSERT_TRUE(root);
    EXPECT_FALSE(PrizeWheelSpin::Pending()) << "granted at start-up, before the wheels are opened";
    EXPECT_EQ(SessionTally::Count("wheel-spins.granted-at-start"), atStart + 1);
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    // The grant and its display are separate: the prize was given at start-up, but its popup waits
    // until the wheels are opened.
    ASSERT_TRUE(StepUntil([&] { return Shown(root, "PrizeWheel/PrizeDisplay"); }, 120, false))
        << "the cut-short spin lands and shows its prize";
    ASSERT_TRUE(PrizeWheelScreen::instance);
    // Index 0 is the costume wheel, the one spun before the restart; the board wheel is index 1.
    const PrizeWheel& wheel = PrizeWheelScreen::instance->wheels[0];
    EXPECT_NEAR(wheel.wheelAngle, promised, 0.01f) << "on the angle it was going to rest at";
    // SegmentAt turns the resting angle into an index into prizes, which ties the prize shown to
    // the angle stored before the restart.
    EXPECT_EQ(PrizeWheelScreen::instance->lastPrizeId, wheel.prizes[static_cast<size_t>(wheel.SegmentAt(promised))]);
    EXPECT_FALSE(PrizeWheelSpin::Pending()) << "granted once";
    const int32_t after = GameData::GetTotalCoinCount();
    // From 1000 coins, for example, this allows 850 with a prize, or 1000 when lastOutcome is
    // empty and the price of 150 was returned.
    EXPECT_TRUE(after == coins - 150 || (after == coins && !PrizeWheelScreen::instance->lastOutcome))
        << "charged once, or given back when the segment had nothing to win";

    ClickElement(*root, "PrizeWheel/PrizeDisplay/Close");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Normal")) << "closing without equipping stays on the wheels";
    ClickElement(*root, "PrizeWheel/Normal/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));

    // Another restart grants nothing more.
    EndSession();
    StartSession(4244);
    ASSERT_TRUE(ReachHome());
    EXPECT_EQ(SessionTally::Count("wheel-spins.granted-at-start"), atStart + 1);
    // Compared with the balance after the first restart, so a second prize or a second refund
    // would both show up.
    EXPECT_EQ(GameData::GetTotalCoinCount(), after);
}

// Uses up both enhancement steps of the board wheel through a fake ad service, then spins and
// follows the promised segment through to the popup.
TEST_F(RewardScreensTest, EnhancementVideosSwapSegmentsTheSpinReportsThemAndTheResultTakesThemBack)
{
    VideoAds ads;
    // Puts the previous service back even when an ASSERT leaves the test early. It is declared
    // after ads and so destroyed before it, which means current never points at a dead object.
    struct Restore {
        AdService* previous = AdService::current;
        ~Restore() { AdService::current = previous; }
    } restore;
    AdService::current = &ads;
    GameData::AddPresentCoins(1000);
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ClickElement(*root, "Home/Front/Tabs/PrizeWheel");
    StepUntil([] { return false; }, 30, false); // the screen in place
    ClickElement(*root, "PrizeWheel/Normal/SpinBoard/Button");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Prespin"));
    ASSERT_TRUE(Shown(root, "PrizeWheel/Prespin/Enhance")) << "a video and a step are there";
    PrizeWheelScreen* screen = PrizeWheelScreen::instance;
    ASSERT_TRUE(screen);
    // A copy, not a reference: the steps change the wheel's own list, and this one is needed to
    // check that the result restores it.
    const std::vector<std::string> plain = screen->wheels[1].prizes;
    // Also guards the writes to indices 0 to 4 of the expected list below.
    ASSERT_EQ(plain.size(), 8u);

    // A video that ends without its reward changes nothing.
    ads.reward = "NoReward";
    ClickElement(*root, "PrizeWheel/Prespin/Enhance");
    // The unpaid video must not use up a step either: the two clicks that follow still apply the
    // first and the second one.
    EXPECT_EQ(screen->wheels[1].prizes, plain);
    ads.reward = "Enhance";

    std::vector<std::string> expected = plain;
    expected[0] = "SpecialBoard";
    expected[1] = "BoardCombo";
    ClickElement(*root, "PrizeWheel/Prespin/Enhance");
    EXPECT_EQ(screen->wheels[1].prizes, expected) << "the first step swaps the deck and the trucks";
    // The second step adds to the first, so expected keeps the swaps at 0 and 1 and gains those at
    // 2 and 4.
    expected[2] = "SpecialBoard";
    expected[4] = "BoardCombo";
    ClickElement(*root, "PrizeWheel/Prespin/Enhance");
    EXPECT_EQ(screen->wheels[1].prizes, expected);
    EXPECT_FALSE(Shown(root, "PrizeWheel/Prespin/Enhance")) << "no step left";
    // One video without its reward and two with it.
    EXPECT_EQ(ads.shown, 3);
    EXPECT_TRUE(Shown(root, "PrizeWheel/Prespin")) << "the wheel is still ready to spin";

    // Empties the queue so that a WheelSpin record found below can come only from this spin.
    platform::AnalyticsService::Reset();
    ClickElement(*root, "PrizeWheel/Prespin/Spin");
    ASSERT_TRUE(Shown(root, "PrizeWheel/Spinning"));
    bool reported = false;
    // The data is compared as its serialised text, so the order of the keys counts as well as
    // their values.
    for (const auto& r : platform::AnalyticsService::queue().records())
        reported |= r["name"] == "WheelSpin" && r["data"].dump() == R"({"type":"BoardWheel","enhancements":2})";
    EXPECT_TRUE(reported) << "WheelSpin with the wheel and the steps applied";
    ASSERT_TRUE(PrizeWheelSpin::Pending());
    // Copied before the spin lands, because the pending spin is cleared by then.
    const std::string promised = PrizeWheelSpin::Pending()->restingSegment;
    // The test doesn't fix which segment comes up, only that it is one of the enhanced list rather
    // than a name from nowhere.
    EXPECT_NE(std::find(expected.begin(), expected.end(), promised), expected.end());

    ASSERT_TRUE(StepUntil([&] { return Shown(root, "PrizeWheel/PrizeDisplay"); }, 60 * 30, false));
    // Checked against the promised name and not against the wheel's list, which by now is the
    // plain one and may no longer hold an enhanced segment.
    EXPECT_EQ(screen->lastPrizeId, promised) << "the segment it was promised to rest on";
    EXPECT_EQ(screen->wheels[1].prizes, plain) << "the result takes the steps back";
    EXPECT_EQ(screen->enhancement(1)->stepIndex, 0);
    // The tab of the segment it stopped on shows, alone.
    engine::Transform* tabs = root->Find("PrizeWheel/Spinning/PrizePreviewTab");
    ASSERT_TRUE(tabs);
    int shownTabs = 0;
    for (size_t i = 0; i < tabs->childCount(); ++i)
        if (tabs->GetChild(i)->gameObject()->activeSelf()) {
            ++shownTabs;
            EXPECT_EQ(tabs->GetChild(i)->gameObject()->name(), promised);
        }
    EXPECT_EQ(shownTabs, 1);
    // The popup shows the won item's picture with its name.
    if (screen->lastOutcome) {
        EXPECT_TRUE(screen->prizeDisplay->showsPicture());
        EXPECT_EQ(screen->prizeDisplay->shownName(), screen->lastOutcome->caption);
    }
    ClickElement(*root, "PrizeWheel/PrizeDisplay/Close");
    EXPECT_TRUE(Shown(root, "PrizeWheel/Normal"));
}

// The presents read the device clock corrected by the time server's date.
// A clock moved back two days is found out at the next frame and measured
// again; until the answer comes nothing is due, and once it has come the
// last present is as old as it really is.
TEST_F(RewardScreensTest, PresentsFollowTheTimeServersClockAndAClockMovedBackGivesNothingEarly)
{
    using namespace std::chrono;
    using namespace std::chrono_literals;
    const engine::UtcDateTime start = sys_days{year{2027} / 3 / 10} + 9h;
    // Server time, which moves only when the test moves it. The handler reads it on the server's
    // side while the test changes it, hence the atomic, and the shared pointer lets the handler
    // hold its own share.
    auto trueSeconds = std::make_shared<std::atomic<int64_t>>(duration_cast<seconds>(start.time_since_epoch()).count());
    LocalServer server(LocalServer::Options{});
    server.Http().Get("/truetime", [trueSeconds](const httplib::Request&, httplib::Response& res) {
        // An HTTP date carries whole seconds. All the times in this test are whole seconds as
        // well, so the differences can be compared exactly.
        res.set_header("Date", ZindleHttp::DateString(UtcTime(seconds(trueSeconds->load()))));
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    TimeChecker::SetTimeServerUri(server.Url("truetime"));
    TimeChecker* checker = TimeChecker::instance();
    ASSERT_TRUE(checker) << "started with the global object";
    // Each round steps one frame and then sleeps for a real millisecond, because the answer
    // arrives in real time, which the fixed clock doesn't follow. The condition is asked once more
    // at the end, so success in the last round still counts.
    auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            StepUntil([] { return false; }, 1, false);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };

    engine::Clock::SetFixedUtcNow(start);
    // An expiry in the far past makes a fresh measurement due at once, whatever an earlier session
    // left behind.
    checker->expiry = UtcClock::MinValue();
    ASSERT_TRUE(settle([] { return TimeChecker::IsVerified(); }));
    EXPECT_EQ(TimeChecker::GetDifference().count(), 0);
    GameData::current->presentsCollected = 1;
    // Collected while device and server agree, so the six hours to the next present run from this
    // moment.
    GameData::SetPresentCollected();

    // The server's time stays where it is. True time minus device time is now +48 hours, and
    // adding that to the device clock leads back to the moment of collection.
    engine::Clock::Advance(-48h);
    StepUntil([] { return false; }, 1, false);
    EXPECT_FALSE(TimeChecker::IsVerified()) << "the jump is seen";
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    ASSERT_TRUE(settle([] { return TimeChecker::IsVerified(); }));
    EXPECT_EQ(duration_cast<hours>(TimeChecker::GetDifference()).count(), 48);
    EXPECT_FALSE(GameData::EligibleForPresentForDay()) << "not early once the clock is put right";
    // Exactly six hours: neither the jump nor the new measurement has used up any of the wait.
    EXPECT_EQ(GameData::TimeToNextPresent(), engine::Ticks(6h));

    // Six real hours on, the present is due.
    engine::Clock::Advance(6h - 1s);
    trueSeconds->fetch_add(6 * 3600 - 1);
    ASSERT_TRUE(settle([] { return TimeChecker::IsVerified(); }));
    EXPECT_FALSE(GameData::EligibleForPresentForDay());
    // No frame is stepped after this, so the clock stays verified and only the last second is
    // tested: the present is due at six hours exactly, not just after.
    engine::Clock::Advance(1s);
    EXPECT_TRUE(GameData::EligibleForPresentForDay());

    // Leave the process's clock and offset as they were.
    TimeChecker::SetTimeServerUri(std::nullopt);
    engine::Clock::SetFixedUtcNow(std::nullopt);
    checker->cachedDifference = TimeChecker::TimeSpan(0);
    checker->verified = false;
    checker->SaveData();
    StepUntil([] { return false; }, 2, false);
}

TEST(PrizeWheelPrizeIds, OnlyAnItemTypesExactNameParses)
{
    struct Case {
        const char* id;
        std::optional<ItemPrize::Type> type;
    };
    // The near misses are forms that a looser parser might take: another case, a trailing blank, a
    // number, a comma list. BoardCombo is a real segment name on an enhanced wheel, but it is no
    // item type and so gives no value.
    const Case cases[] = {
        {"CostumeHead", ItemPrize::Type::CostumeHead}, {"CostumeFeet", ItemPrize::Type::CostumeFeet},
        {"CostumeSet", ItemPrize::Type::CostumeSet},   {"BoardDeck", ItemPrize::Type::BoardDeck},
        {"BoardGraphic", ItemPrize::Type::BoardGraphic}, {"SpecialBoard", ItemPrize::Type::SpecialBoard},
        {"BoardCombo", std::nullopt},  {"CostumePart", std::nullopt}, {"boarddeck", std::nullopt},
        {"BoardDeck ", std::nullopt},  {"5", std::nullopt},           {"", std::nullopt},
        {"BoardDeck,SpecialBoard", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrizeWheelScreen::ParsePrizeID(c.id), c.type) << "'" << c.id << "'";
}

// Walks the coin balance through known values: 0 for the refused spin, 50 from the daily chest, 0
// again, then 500, just enough for one spin of the board wheel.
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
    // The new wait has just begun to run down from 24 hours, so the label starts with 23.
    EXPECT_EQ(TextAt(root, "PrizeWheel/Normal/DailyChest/Text").substr(0, 3), "23:") << "back in a day";
    ClickElement(*root, "PrizeWheel/Normal/DailyChest");
    EXPECT_EQ(GameData::GetTotalCoinCount(), 50) << "not before it is ready again";

    // Back to zero, so that the 500 added next covers the board wheel's price with nothing over.
    GameData::SpendCoinsOnPrize(50);

    GameData::AddPresentCoins(500);
    ClickElement(*root, "PrizeWheel/Normal/SpinBoard/Button");
    ClickElement(*root, "PrizeWheel/Prespin/Spin");
    ASSERT_TRUE(StepUntil([&] { return Shown(root, "PrizeWheel/PrizeDisplay"); }, 60 * 30, false));
    // What is drawn under the arm is what was won.
    {
        // The middle of an element as drawn, from two opposite corners. Measuring positions this
        // way checks the picture itself, independently of the wheel's angle arithmetic.
        auto centre = [](engine::Transform* t) {
            const auto c = t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
            return glm::vec2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
        };
        const glm::vec2 arm = centre(root->Find("PrizeWheel/Wheels/BoardWheel/Arm"));
        engine::Transform* segments = root->Find("PrizeWheel/Wheels/BoardWheel/Wheel/Canvas");
        ASSERT_TRUE(segments);
        std::string nearest;
        float best = 1e9f;
        for (size_t i = 0; i < segments->childCount(); ++i) {
            engine::Transform* t = segments->GetChild(i);
            // Inactive segments aren't drawn and could otherwise win the search from a place where
            // the player sees nothing.
            if (!t->gameObject()->activeSelf())
                continue;
            const float d = glm::distance(centre(t), arm);
            if (d < best) {
                best = d;
                nearest = t->gameObject()->GetComponent<PrizeWheelItem>()->ID;
            }
        }
        // The prize comes from the wheel's logic and the nearest segment from the layout; they
        // agree only if the wheel is drawn at the angle it is scored at.
        EXPECT_EQ(nearest, PrizeWheelScreen::instance->lastPrizeId);
    }
    const auto& outcome = PrizeWheelScreen::instance->lastOutcome;
    // A prize costs the full 500; a segment with nothing to win gives the price back.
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
    // Set before the front end comes up, since it decides which screen opens first. No tab is
    // clicked in this test, so the wheels being shown below is due to this line alone.
    ScreenManagerMain::SetOpeningTree({static_cast<int>(ScreenManagerMain::Screen::PrizeWheel)});
    engine::Transform* root = ReachHome();
    ASSERT_TRUE(root);
    ASSERT_TRUE(Shown(root, "PrizeWheel/Normal"));
    ClickElement(*root, "PrizeWheel/Normal/Back");
    EXPECT_TRUE(Shown(root, "Home/Front"));
}

} // namespace
} // namespace korvan
