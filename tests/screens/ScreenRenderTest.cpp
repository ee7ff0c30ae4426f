/*
 * Draws the game's screens into a readable raster at three sizes and checks what a player would
 * see: the words and numbers, the margins, the colours and the gaps between parts. A test first
 * sets the data its screen needs, then calls Show() to put a layout on the canvas, and steps the
 * engine so that scripts run and frames are drawn. After that BoxOf() turns an object's rectangle
 * into pixels, ExpectInside() holds it to the margins and Count() looks for a colour within it.
 * Positions and pixels are valid only after those steps. The services and player data are reached
 * through static pointers, so their set-up and reset frame each test.
 */
#include <cstdlib>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <cmath>
#include <vector>

#include "core/Global.h"
#include "engine/scene/Object.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Templates.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "online/AgeEntry.h"
#include "screens/BannerSystem.h"
#include "screens/SplashScreen.h"
#include "screens/GameOverScreen.h"
#include "screens/GameOverServices.h"
#include "screens/HUDScreen.h"
#include "screens/HomeScreen.h"
#include "screens/SettingsScreen.h"
#include "ScreenTestSupport.h"
#include "support/RasterCanvas.h"
#include "ui/PopupDialog.h"
#include "ui/ScreenManagerMain.h"
#include "ui/Translation.h"

namespace {

using testsupport::RasterCanvas;

// A pixel rectangle that includes x0 and y0 but not x1 and y1, as Count() walks it. Two boxes
// where one's x1 equals the other's x0 therefore touch without sharing a pixel, and the overlap
// checks below let that pass.
struct Box {
    int x0, y0, x1, y1;
};

// The three screen shapes the layouts must fit: 16:9, 4:3 and a tall phone.
const std::array<glm::ivec2, 3> kShapes{glm::ivec2{1280, 720}, glm::ivec2{1024, 768}, glm::ivec2{720, 1560}};

// ScreensFixture already brings the test base class, so the shape comes from WithParamInterface
// alone; TestWithParam would add a second test base. The engine keeps only a raw pointer to the
// raster that this fixture owns.
class ScreenRender : public screenstest::ScreensFixture, public ::testing::WithParamInterface<glm::ivec2> {
protected:
    // The base goes first because it starts the engine that the rest is hung on. The raster and
    // the screen size are installed before the "Canvas" object is made, so the canvas meets the
    // tested shape from its first frame. Layouts shown later become children of this canvas, and
    // its GraphicRaycaster lets Click() reach their buttons.
    void SetUp() override
    {
        ScreensFixture::SetUp();
        size = GetParam();
        raster = std::make_unique<RasterCanvas>(size.x, size.y);
        engine::Engine::SetCanvas(raster.get());
        engine::Screen::SetSize(size.x, size.y);
        engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvasObject->AddComponent<engine::GraphicRaycaster>();
    }
    void TearDown() override
    {
        // The base tears the engine down while the raster is still installed. Only then is the
        // canvas pointer cleared, which has to happen before the fixture is destroyed and takes
        // the raster with it. The size and the loaded templates are static state as well and would
        // otherwise carry over into the next shape.
        ScreensFixture::TearDown();
        engine::Engine::SetCanvas(nullptr);
        engine::Screen::Reset();
        engine::Templates::Clear();
    }
    // Loads a layout below "Korvan/UI/", copies it under the canvas and returns the active copy,
    // or null with the loader's error reported. Callers check for null with ASSERT_TRUE. No frame
    // has run when this returns: a test must call Step() before it reads texts, boxes or pixels,
    // and data the screen reads at its start has to be set before the call.
    engine::GameObject* Show(const char* layout)
    {
        std::string error;
        engine::GameObject* tmpl = engine::Templates::Load(std::string("Korvan/UI/") + layout, &error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl)
            return nullptr;
        engine::GameObject* go = engine::Instantiate(tmpl, canvas->transform());
        go->SetActive(true);
        return go;
    }
    // The canvas-pixel box of an object's rectangle.
    Box BoxOf(engine::GameObject* root, const char* path)
    {
        // The path has to name an object that has a RectTransform, since its corners are read
        // straight away. Find() works from the layout's root, so paths leave out the name of the
        // layout itself.
        engine::Transform* t = root->transform()->Find(path);
        EXPECT_TRUE(t) << path;
        auto corners = t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        float xs[4], ys[4];
        for (int i = 0; i < 4; ++i) {
            xs[i] = corners[static_cast<size_t>(i)].x;
            ys[i] = corners[static_cast<size_t>(i)].y;
        }
        // Taking the least and greatest of all four corners makes the result independent of the
        // corners' order. The casts drop the fraction: corners at 20.7 and 59.9 give x0 = 20 and
        // x1 = 59, so a box may differ from the true rectangle by up to a pixel on a side.
        return {static_cast<int>(*std::min_element(xs, xs + 4)), static_cast<int>(*std::min_element(ys, ys + 4)),
                static_cast<int>(*std::max_element(xs, xs + 4)), static_cast<int>(*std::max_element(ys, ys + 4))};
    }
    // Pixels within a box close to a colour, and whether any lie on the
    // box's edge (text cut by its rectangle would touch it).
    int Count(const Box& b, engine::Color colour, bool* touchesEdge = nullptr)
    {
        int n = 0;
        bool edge = false;
        // The loops are clamped to the raster so that At() is never asked for a pixel outside it,
        // even when a box hangs over the screen's edge.
        for (int y = std::max(0, b.y0); y < std::min(raster->height(), b.y1); ++y) {
            for (int x = std::max(0, b.x0); x < std::min(raster->width(), b.x1); ++x) {
                engine::Color c = raster->At(x, y);
                // The tolerance of 0.1 on each channel takes in slightly blended pixels yet keeps
                // the palette apart. The accent F2B279 has green 0.70 and the coin colour FFD23F
                // has 0.82, a gap of 0.12, so neither counts as the other. Alpha is ignored.
                if (std::fabs(c.r - colour.r) < 0.1f && std::fabs(c.g - colour.g) < 0.1f && std::fabs(c.b - colour.b) < 0.1f) {
                    ++n;
                    edge = edge || x == b.x0 || x == b.x1 - 1 || y == b.y0 || y == b.y1 - 1;
                }
            }
        }
        // The flag is written on each call that passes a pointer, and it is false when no pixel
        // matched at all. A false flag thus proves that a text is whole only together with a count
        // above zero, which is why the tests check the count first and the flag second.
        if (touchesEdge)
            *touchesEdge = edge;
        return n;
    }
    void ExpectInside(const Box& b)
    {
        // At 1280 by 720 a box must lie between 20 and 1260 across and between 20 and 700 down; at
        // 720 by 1560 the limits are 700 and 1540. The box is taken as it is, unclamped, so a part
        // that runs off the screen fails here.
        const int margin = 20;
        EXPECT_GE(b.x0, margin);
        EXPECT_GE(b.y0, margin);
        EXPECT_LE(b.x1, size.x - margin);
        EXPECT_LE(b.y1, size.y - margin);
    }

    // Filled from the test's parameter in SetUp(). The canvas pointer further down is not owned:
    // the component belongs to its game object in the scene.
    glm::ivec2 size{0};
    std::unique_ptr<RasterCanvas> raster;
    engine::Canvas* canvas = nullptr;
};

TEST_P(ScreenRender, HudCountersAndDistanceShowTheirNumbers)
{
    // Both numbers are set before the HUD exists, so its first frames already have them. The coins
    // are the player's stock, while the distance comes from the recording run through
    // ScreenServices: 987.0 must appear as "987m", without decimals.
    korvan::GameData::AddPresentCoins(1234);
    run.distance = 987.0f;
    engine::GameObject* hud = Show("HUD");
    ASSERT_TRUE(hud);
    Step(3);
    EXPECT_EQ(hud->transform()->Find("Coins/Value")->gameObject()->GetComponent<engine::Text>()->text(), "1234");
    EXPECT_EQ(hud->transform()->Find("Distance")->gameObject()->GetComponent<engine::Text>()->text(), "987m");
    for (const char* path : {"Coins", "Keys", "Distance", "Pause", "Powerups", "SpeedGauge", "CrashMessage"})
        ExpectInside(BoxOf(hud, path));
    // No crash effect runs: its timer is hidden; the gauge's fill is drawn.
    EXPECT_FALSE(hud->transform()->Find("CrashTimer")->gameObject()->activeSelf());
    // run.speed is left at 0 in this test, so more than 100 accent pixels are expected in the
    // gauge even at a standstill.
    EXPECT_GT(Count(BoxOf(hud, "SpeedGauge"), engine::Color(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1)), 100);
    // The first run's title logo, shown at once: in the accent, whole, inside the margins.
    hud->GetComponent<korvan::HUDScreen>()->ShowLogo(true, true);
    Step(2);
    ASSERT_TRUE(hud->transform()->Find("Logo")->gameObject()->activeSelf());
    ExpectInside(BoxOf(hud, "Logo"));
    bool logoCut = true;
    EXPECT_GT(Count(BoxOf(hud, "Logo/Text"), engine::Color(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1), &logoCut), 300);
    EXPECT_FALSE(logoCut);
    const engine::Color white(1, 1, 1, 1);
    bool cut = true;
    EXPECT_GT(Count(BoxOf(hud, "Coins/Value"), white, &cut), 60) << "the coin number is drawn";
    EXPECT_FALSE(cut) << "the coin number stays inside its rectangle";
    EXPECT_GT(Count(BoxOf(hud, "Distance"), white, &cut), 60);
    EXPECT_FALSE(cut);
    EXPECT_GT(Count(BoxOf(hud, "Pause/BarL"), white), 300) << "the pause button's bars";
    // Between the counters and the distance the game shows through.
    Box coins = BoxOf(hud, "Coins");
    // The strip is 8 pixels wide, starts 4 pixels to the right of the coin counter and is as high
    // as the counter. A single white pixel in it fails the test, as it would if a panel or a long
    // number spilled out of its box.
    EXPECT_EQ(Count({coins.x1 + 4, coins.y0, coins.x1 + 12, coins.y1}, white), 0);
}

// While the shield runs (its slot's timer is up) a green frame lines the
// screen's edges; it goes with the timer.
TEST_P(ScreenRender, TheShieldFrameLinesTheScreenWhileTheShieldRuns)
{
    engine::GameObject* hud = Show("HUD");
    ASSERT_TRUE(hud);
    Step(3);
    // Counts green samples in the rows from y0 up to but not including y1, looking at one column
    // in four. Green has to lead red by 0.15 and blue by 0.05, so white and grey pixels do not
    // count. The comparison adds 1 or 0 to the sum.
    const auto greenRows = [this](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < size.x; x += 4) {
                const engine::Color c = raster->At(x, y);
                n += c.g > c.r + 0.15f && c.g > c.b + 0.05f;
            }
        return n;
    };
    const int columns = size.x / 4;
    // The count before the shield is a baseline, which keeps green already on the screen from
    // being taken for the frame. The two bands are 6 rows each and leave out the outermost 2 rows.
    const int before = greenRows(2, 8) + greenRows(size.y - 8, size.y - 2);
    hud->transform()->Find("Powerups/shield/Timer")->gameObject()->SetActive(true);
    Step(2);
    // With 12 sampled rows the frame could add at most 12 samples per column, so columns * 6 asks
    // for more than half. At 1280 wide there are 320 columns, and over 1920 of 3840 samples must
    // turn green. Once the timer is hidden, up to 32 above the baseline are allowed.
    EXPECT_GT(greenRows(2, 8) + greenRows(size.y - 8, size.y - 2) - before, columns * 6) << "along the top and bottom";
    hud->transform()->Find("Powerups/shield/Timer")->gameObject()->SetActive(false);
    Step(2);
    EXPECT_LE(greenRows(2, 8) + greenRows(size.y - 8, size.y - 2), before + columns / 10);
}

// A run of 1500 m shown on the game-over screen.
class PlainGameOverServices : public korvan::GameOverServices {
public:
    bool PlayingReplay() const override { return false; }
    bool ChallengingReplay() const override { return false; }
    std::optional<float> CurrentReplayDistance() const override { return 1500.0f; }
    std::optional<float> GhostReplayDistance() const override { return std::nullopt; }
    std::string GhostReplayName() const override { return "Ghost"; }
    bool CurrentReplayWasDownloaded() const override { return false; }
    void ChallengeThisReplayNext(bool) override {}
    void ViewThisReplayNext() override {}
    // Calls done at once, so a screen that waits for the mission updates goes on within the same
    // call. GetStoreProduct() further down does the opposite and never answers, which leaves a
    // caller without a product.
    void ShowMissionUpdates(std::function<void()> done) override { done(); }
    void EndRound() override {}
    float startingBestDistance() const override { return 0.0f; }
    bool boardHasShield() const override { return false; }
    void SetRestartedLevel(bool) override {}
    std::string themeName() const override { return "LA"; }
    bool UserSignedIn() const override { return false; }
    bool UserSignInComplete() const override { return true; }
    void SignIn() override {}
    // The handler is dropped, so no sign-in is ever reported. The returned function does nothing
    // but is not empty, so a screen may call it to unsubscribe.
    std::function<void()> SubscribeSignedIn(std::function<void(bool)>) override { return [] {}; }
    void ReportScore(const std::string&, int64_t) override {}
    void ShowLeaderboard(const std::string&) override {}
    void LogEvent(const std::string&, const std::string&) override {}
    void GetStoreProduct(const std::string&, std::function<void(std::optional<std::string>)>) override {}
    void RequestProductPayment(const std::string&) override {}
    bool ProductGranted(const std::string&) const override { return false; }
    int GetRewardAmount(const std::string&, int amount) const override { return amount; }
};

TEST_P(ScreenRender, GameOverShowsDistanceCoinsAndTabs)
{
    PlainGameOverServices services;
    korvan::GameOverServices::current = &services;
    // The services report the same 1500 as the current replay's distance, so the expected "1500m"
    // holds whichever of the two the screen reads. The 42 coins are those of the run, not the
    // player's stock.
    korvan::GameData::travelledDistance = 1500.0f;
    korvan::GameData::coinsCollected = 42;
    engine::GameObject* screen = Show("GameOver");
    ASSERT_TRUE(screen);
    Step(3);
    // The services live on this test's stack, so the static pointer is cleared while they still
    // exist. The three steps above are the ones that need them; what follows only reads the
    // finished screen.
    korvan::GameOverServices::current = nullptr;
    auto* main = screen->transform()->Find("Main")->gameObject();
    ASSERT_TRUE(main->activeSelf());
    EXPECT_EQ(screen->transform()->Find("Main/Tabs/Restart/Label")->gameObject()->GetComponent<engine::Text>()->text(),
              korvan::Translation::Get("common.restart"));
    EXPECT_EQ(screen->transform()->Find("Main/Distance/BG/Value")->gameObject()->GetComponent<engine::Text>()->text(),
              "1500m");
    for (const char* path : {"Main/Distance", "Main/Coins", "Main/Tabs/Restart", "Main/Tabs/Me", "Main/WatchReplay",
                             "Main/Leaderboard"})
        ExpectInside(BoxOf(screen, path));
    bool cut = true;
    EXPECT_GT(Count(BoxOf(screen, "Main/Distance/BG/Value"), engine::Color(1, 1, 1, 1), &cut), 80);
    EXPECT_FALSE(cut);
    // The coin number is drawn in the coin colour rather than white, so the same box counted for
    // white would say nothing about it. The flag is reused: this call overwrites the result of the
    // one before.
    EXPECT_GT(Count(BoxOf(screen, "Main/Coins/BG/Value"), engine::Color(1, 0xD2 / 255.0f, 0x3F / 255.0f, 1), &cut), 60);
    EXPECT_FALSE(cut);
    // Each tab's label: dark text over the accent button.
    const engine::Color dark(0x24 / 255.0f, 0x30 / 255.0f, 0x2A / 255.0f, 1);
    for (const char* tab : {"Main/Tabs/Restart", "Main/Tabs/RaceGhost", "Main/Tabs/Home", "Main/Tabs/Me"})
        EXPECT_GT(Count(BoxOf(screen, tab), dark), 40) << tab;
}

TEST_P(ScreenRender, HomeOpensTheFrontScreenWithPlayAndItsTabs)
{
    // The first visit's splash screen waits for a tap; a later visit
    // passes straight through to the front screen.
    engine::GameObject* screen = Show("Home");
    ASSERT_TRUE(screen);
    Step(3);
    ASSERT_TRUE(screen->transform()->Find("Home/Splash")->gameObject()->activeInHierarchy()) << "the first visit waits";
    ASSERT_FALSE(screen->transform()->Find("Home/Front")->gameObject()->activeInHierarchy());
    // Click() moves the mouse, presses and releases with a step after each, so the tap has been
    // handled by the time it returns. The two steps that follow let the front screen come up.
    Click(screen, "Home/Splash/Back");
    Step(2);
    EXPECT_TRUE(korvan::SplashScreen::hasShown);
    // hasShown is static and outlives the screen. It is put back because this test runs once for
    // each shape in one process, and each run starts by expecting the splash screen to wait.
    korvan::SplashScreen::ResetStatics();
    ASSERT_TRUE(screen->transform()->Find("Home/Front")->gameObject()->activeInHierarchy()) << "Home opens on Front";
    EXPECT_FALSE(screen->transform()->Find("Me")->gameObject()->activeSelf());
    EXPECT_EQ(screen->transform()->Find("Home/Front/Tabs/Play/Label")->gameObject()->GetComponent<engine::Text>()->text(),
              korvan::Translation::Get("front.play"));
    const char* tabs[] = {"Home/Front/Tabs/Play", "Home/Front/Tabs/Missions", "Home/Front/Tabs/PrizeWheel",
                          "Home/Front/Tabs/Me", "Home/Front/Tabs/Shop"};
    for (const char* path : tabs)
        ExpectInside(BoxOf(screen, path));
    ExpectInside(BoxOf(screen, "Home/Front/Settings"));
    ExpectInside(BoxOf(screen, "Home/Front/Logo"));
    // Every button's word is drawn, dark over its face, and none is cut.
    const engine::Color dark(0x24 / 255.0f, 0x30 / 255.0f, 0x2A / 255.0f, 1);
    for (const char* path : tabs) {
        bool cut = true;
        EXPECT_GT(Count(BoxOf(screen, (std::string(path) + "/Label").c_str()), dark, &cut), 40) << path;
        EXPECT_FALSE(cut) << path;
    }
    // Play's face is the coin colour; the logo is drawn in the accent.
    EXPECT_GT(Count(BoxOf(screen, "Home/Front/Tabs/Play"), engine::Color(1, 0xD2 / 255.0f, 0x3F / 255.0f, 1)), 10000);
    bool cut = true;
    EXPECT_GT(Count(BoxOf(screen, "Home/Front/Logo"), engine::Color(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1), &cut),
              300);
    EXPECT_FALSE(cut);
    // The buttons do not overlap one another.
    for (size_t i = 0; i < std::size(tabs); ++i) {
        for (size_t j = i + 1; j < std::size(tabs); ++j) {
            const Box a = BoxOf(screen, tabs[i]), b = BoxOf(screen, tabs[j]);
            EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << tabs[i] << " / " << tabs[j];
        }
    }
}

TEST_P(ScreenRender, SettingsCreditsAndMeFitTheirScreens)
{
    engine::GameObject* screen = Show("Home");
    ASSERT_TRUE(screen);
    Step(2);
    ASSERT_TRUE(korvan::ScreenManagerMain::instance);
    const engine::Color white(1, 1, 1, 1);
    bool cut = true;
    // The first argument picks the main screen and the second the screen within it: 0 is Home here
    // and 1 further down is Me. The -1 passed with Me names no inner screen, and the checks then
    // expect Costumes to be the one selected.
    korvan::ScreenManagerMain::instance->Open(0, static_cast<int>(korvan::HomeScreen::Screen::Settings));
    Step(2);
    ASSERT_TRUE(screen->transform()->Find("Home/Settings")->gameObject()->activeInHierarchy());
    for (const char* path : {"Home/Settings/Grid", "Home/Settings/Back", "Home/Settings/Title"})
        ExpectInside(BoxOf(screen, path));
    // The expected text is built from the same static appVersion that the screen shows, so a new
    // version number needs no change here.
    EXPECT_EQ(screen->transform()->Find("Home/Settings/Grid/Version/Text")->gameObject()->GetComponent<engine::Text>()->text(),
              korvan::Translation::Format("common.version", {korvan::SettingsScreen::appVersion}));
    for (const char* path : {"Home/Settings/Grid/Audio/Sound/Label", "Home/Settings/Grid/Audio/Music/Label"}) {
        EXPECT_GT(Count(BoxOf(screen, path), white, &cut), 60) << path;
        EXPECT_FALSE(cut) << path;
    }
    korvan::ScreenManagerMain::instance->Open(0, static_cast<int>(korvan::HomeScreen::Screen::Credits));
    Step(2);
    ExpectInside(BoxOf(screen, "Home/Credits/Text (1)"));
    EXPECT_GT(Count(BoxOf(screen, "Home/Credits/Text (1)/Credits"), white, &cut), 300) << "the credits are drawn";
    EXPECT_FALSE(cut);
    korvan::ScreenManagerMain::instance->Open(1, -1);
    Step(2);
    ASSERT_TRUE(screen->transform()->Find("Me/Costumes")->gameObject()->activeInHierarchy()) << "Me opens its first tab";
    for (const char* path : {"Me/Tabs/Costumes", "Me/Tabs/Boards", "Me/Tabs/Boosts", "Me/Back"})
        ExpectInside(BoxOf(screen, path));
    EXPECT_TRUE(screen->transform()->Find("Me/Tabs/Costumes/Selected")->gameObject()->activeSelf());
    EXPECT_FALSE(screen->transform()->Find("Me/Tabs/Boards/Selected")->gameObject()->activeSelf());
}

TEST_P(ScreenRender, OffersAndTheCrashSkipFitAndShowTheirWords)
{
    const engine::Color dark(0x24 / 255.0f, 0x30 / 255.0f, 0x2A / 255.0f, 1);
    const engine::Color white(1, 1, 1, 1);
    // The keys are given before the dialog is shown, because they decide which offer it makes. The
    // scripted ads are ready by default, so the hidden WatchAd button is not for want of a video:
    // with keys in hand the key offer takes its place.
    korvan::GameData::AddPresentKeys(3);
    engine::GameObject* revive = Show("Revive");
    ASSERT_TRUE(revive);
    Step(2);
    EXPECT_EQ(revive->transform()->Find("Dialog/Keys/Text")->gameObject()->GetComponent<engine::Text>()->text(), "3");
    EXPECT_TRUE(revive->transform()->Find("Dialog/UseKey")->gameObject()->activeSelf()) << "keys: the key offer";
    EXPECT_FALSE(revive->transform()->Find("Dialog/WatchAd")->gameObject()->activeSelf());
    for (const char* path : {"Dialog", "Dialog/Title", "Dialog/UseKey", "Dialog/Skip"})
        ExpectInside(BoxOf(revive, path));
    bool cut = true;
    EXPECT_GT(Count(BoxOf(revive, "Dialog/Title"), white, &cut), 200);
    EXPECT_FALSE(cut);
    EXPECT_GT(Count(BoxOf(revive, "Dialog/UseKey/Label"), dark, &cut), 60);
    EXPECT_FALSE(cut);
    // The three layouts share one canvas and one raster. Each is hidden before the next is shown,
    // or its white and dark words could be counted in the next one's boxes.
    revive->SetActive(false);

    engine::GameObject* headStart = Show("HeadStart");
    ASSERT_TRUE(headStart);
    Step(2);
    ASSERT_TRUE(headStart->transform()->Find("Dialog")->gameObject()->activeSelf()) << "the offer opens its dialog";
    const std::string option =
        headStart->transform()->Find("Dialog/Option/Text")->gameObject()->GetComponent<engine::Text>()->text();
    // The test does not fix which power-up is offered, so any of the four translated names will
    // do.
    EXPECT_TRUE(option == korvan::Translation::Get("powerup.magnet") || option == korvan::Translation::Get("powerup.shield") ||
                option == korvan::Translation::Get("powerup.shrink") || option == korvan::Translation::Get("powerup.repel"))
        << option;
    for (const char* path : {"Dialog", "Dialog/UseKey", "Dialog/NoThanks"})
        ExpectInside(BoxOf(headStart, path));
    EXPECT_GT(Count(BoxOf(headStart, "Dialog/Option/Text"), engine::Color(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1), &cut), 60);
    EXPECT_FALSE(cut);
    headStart->SetActive(false);

    engine::GameObject* crash = Show("Crash");
    ASSERT_TRUE(crash);
    Step(2);
    ExpectInside(BoxOf(crash, "Skip/Label"));
    EXPECT_GT(Count(BoxOf(crash, "Skip/Label"), white, &cut), 100);
    EXPECT_FALSE(cut);
}

TEST_P(ScreenRender, TheAgePopupFitsAndShowsItsWords)
{
    const engine::Color dark(0x24 / 255.0f, 0x30 / 255.0f, 0x2A / 255.0f, 1);
    const engine::Color white(1, 1, 1, 1);
    const engine::Color accent(0xF2 / 255.0f, 0xB2 / 255.0f, 0x79 / 255.0f, 1);
    engine::GameObject* go = Show("AgeEntry");
    ASSERT_TRUE(go);
    auto* entry = go->GetComponent<korvan::AgeEntry>();
    ASSERT_TRUE(entry && entry->popup);
    go->SetActive(false); // as its creation leaves it
    entry->UpdateText();
    entry->age = 42;
    // The object was made inactive above and nothing else here turns it on, so it is Show() that
    // has to bring the popup back. If it stayed hidden, the counts below would find none of its
    // words.
    entry->popup->Show();
    Step(2);
    for (const char* path : {"Dialog", "Dialog/Header/Text", "Dialog/Content/Slider", "Dialog/Options/0"})
        ExpectInside(BoxOf(go, path));
    bool cut = true;
    EXPECT_GT(Count(BoxOf(go, "Dialog/Header/Text"), white, &cut), 200);
    EXPECT_FALSE(cut);
    EXPECT_GT(Count(BoxOf(go, "Dialog/Content/Text2"), white, &cut), 100);
    EXPECT_FALSE(cut) << "the note fits its lines";
    EXPECT_GT(Count(BoxOf(go, "Dialog/Content/Text"), accent, &cut), 100) << "the age in large digits";
    EXPECT_FALSE(cut);
    EXPECT_GT(Count(BoxOf(go, "Dialog/Options/0/Text"), dark, &cut), 60);
    EXPECT_FALSE(cut);
}

// The game over's banners: an offer to earn, one to spend and a promotion,
// each in its slot and clear of the results, the tabs and Share.
TEST_P(ScreenRender, GameOverBannersFillTheirSlotsClearOfTheResults)
{
    PlainGameOverServices services;
    korvan::GameOverServices::current = &services;
    ads.ready = true;
    engine::GameObject* screen = Show("GameOver");
    ASSERT_TRUE(screen);
    Step(3);
    // From here on the services are gone, and the 50 steps of the banners' entry run without them.
    // What the banners need from the services has to be read in the three steps above.
    korvan::GameOverServices::current = nullptr;
    auto* system = screen->transform()->Find("Main/BannerSystem")->gameObject()->GetComponent<korvan::BannerSystem>();
    ASSERT_TRUE(system);
    const std::vector<std::string> ids = system->SlotIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids[0] == "EarnCoins" || ids[0] == "EarnKeys") << ids[0];
    EXPECT_EQ(ids[1], "RemoveAds") << "fewer than 50 coins: no prize wheel";
    // The banners come in one after the other, each popping in.
    auto banner = [&](int i) {
        // Each slot holds its banner as its first child. The lookup is made anew on each call and
        // goes through the screen variable, so it is of use only until that screen is destroyed.
        return screen->transform()->Find("Main/BannerSystem/Slot" + std::to_string(i))->GetChild(0)->gameObject();
    };
    EXPECT_TRUE(banner(0)->activeSelf());
    EXPECT_FALSE(banner(2)->activeSelf()) << "the last one is still to come";
    EXPECT_FALSE(system->entryAnimationComplete);
    // After the first 3 steps only the start of the sequence has been seen. Another 50 give the
    // remaining banners time to appear and the last one time to grow to its full scale of 1.
    Step(50);
    EXPECT_TRUE(banner(1)->activeSelf() && banner(2)->activeSelf());
    EXPECT_TRUE(system->entryAnimationComplete);
    EXPECT_NEAR(banner(2)->transform()->Find("OnAppear")->localScale().x, 1.0f, 1e-3f) << "popped in";
    // A gamepad walks down the banners from the right-hand column above
    // them to the middle of the tab row.
    auto button = [&](engine::GameObject* go) { return go->GetComponent<engine::Button>(); };
    auto at = [&](const char* path) { return screen->transform()->Find(path)->gameObject()->GetComponent<engine::Button>(); };
    const engine::Navigation first = button(banner(0))->navigation();
    EXPECT_EQ(first.mode, engine::Navigation::Mode::Explicit);
    // The button above may be Missions or Leaderboard, so both are accepted. The way back is
    // checked further down from whichever was chosen, so that moving up and then down returns to
    // the first banner.
    EXPECT_TRUE(first.selectOnUp.Get() == at("Main/Missions") || first.selectOnUp.Get() == at("Main/Leaderboard"));
    EXPECT_EQ(first.selectOnDown.Get(), button(banner(1)));
    EXPECT_EQ(button(banner(1))->navigation().selectOnUp.Get(), button(banner(0)));
    EXPECT_EQ(button(banner(2))->navigation().selectOnDown.Get(), at("Main/Tabs/Home"));
    EXPECT_EQ(at("Main/Tabs/Home")->navigation().selectOnUp.Get(), button(banner(2)));
    EXPECT_EQ(static_cast<engine::Selectable*>(first.selectOnUp.Get())->navigation().selectOnDown.Get(), button(banner(0)));
    // A server banner's colour and offer picture.
    korvan::BannerSystem::Banner* earn = system->Find(ids[0]);
    ASSERT_TRUE(earn);
    earn->SetBannerColor(engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_NEAR(banner(0)->GetComponent<engine::Image>()->color().g, 0.4f, 1e-4f);
    // This banner is put together by hand from the xPromo object kept under Banners, outside the
    // three slots. Only root and onAppear are filled in before its picture and its tint are set.
    korvan::BannerSystem::Banner promo;
    promo.root = screen->transform()->Find("Main/BannerSystem/Banners/xPromo")->gameObject();
    promo.onAppear = promo.root->transform()->Find("OnAppear")->gameObject();
    korvan::UISprite sprite;
    sprite.texture = "Korvan/UI/Items/none";
    promo.SetButtonImage(sprite);
    auto* offer = promo.onAppear->transform()->Find("Button")->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(offer->texture(), sprite.texture);
    // Pure red has no green, so a green channel of 0 shows that the tint reached the button; a
    // white button would read 1.
    promo.SetButtonIcon(sprite, engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(offer->color().g, 0.0f, 1e-4f) << "the button tinted";
    for (int i = 0; i < 3; ++i) {
        const std::string slot = "Main/BannerSystem/Slot" + std::to_string(i);
        const Box b = BoxOf(screen, slot.c_str());
        ExpectInside(b);
        for (const char* other : {"Main/Distance", "Main/Coins", "Main/Tabs/Restart", "Main/Tabs/Me", "Main/Tabs/ShareReplay",
                                  "Main/Leaderboard"}) {
            const Box o = BoxOf(screen, other);
            EXPECT_TRUE(b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0) << slot << " / " << other;
        }
    }
    // The next game over offers the other earn banner: a group of two turns
    // in order.
    engine::Object::Destroy(screen);
    korvan::GameOverServices::current = &services;
    engine::GameObject* next = Show("GameOver");
    ASSERT_TRUE(next);
    Step(3);
    korvan::GameOverServices::current = nullptr;
    auto* again = next->transform()->Find("Main/BannerSystem")->gameObject()->GetComponent<korvan::BannerSystem>();
    ASSERT_FALSE(again->SlotIds().empty());
    EXPECT_NE(again->SlotIds()[0], ids[0]);
}

// The shop, the pack screen and the Me screen's item tabs keep their parts
// on every shape (the shop waits for the store here: no store is up).
TEST_P(ScreenRender, TheShopAndTheItemTabsFitTheirScreens)
{
    engine::GameObject* screen = Show("Home");
    ASSERT_TRUE(screen);
    Step(2);
    auto* main = korvan::ScreenManagerMain::instance;
    ASSERT_TRUE(main);
    // One page to open and the parts that must be active and inside the margins there. The numbers
    // go to Open() as they are, with -1 where no inner screen is named.
    struct Page {
        int screen, sub;
        std::vector<const char*> parts;
    };
    const Page pages[] = {
        {4, -1, {"Shop/Header/Back", "Shop/Title", "Shop/Scroll View", "Shop/Scroll View/Loading"}},
        {1, 0, {"Me/Costumes/Selection", "Me/Costumes/Selection/Controls/Head/Prev", "Me/Costumes/Selection/Controls/Feet/Next",
                "Me/Costumes/Selection/Randomize", "Me/Costumes/Preview/Render", "Me/Costumes/Preview/Options/Use",
                "Me/Costumes/Preview/CharacterToggle"}},
        {1, 1, {"Me/Boards/Selection/Controls/Deck", "Me/Boards/Preview/Options", "Me/Boards/Preview/Render"}},
        {1, 2, {"Me/Boosts/Selection/Items/Stub", "Me/Boosts/Focus/Upgrade", "Me/Boosts/Focus/Info/Levels/Pip5"}},
        {5, -1, {"PackScreen/Back", "PackScreen/Header"}},
    };
    for (const Page& page : pages) {
        main->Open(page.screen, page.sub);
        Step(2);
        // The pictures are written before the checks, so a page that fails still leaves one
        // behind. The variable's value is a prefix for the file name, not a folder: with "out/s"
        // the shop at 1280 wide becomes out/s1280-4-1.png, and the first tab of Me becomes
        // out/s1280-10.png.
        if (const char* dump = std::getenv("KORVAN_TEST_DUMP_SCREENS")) {
            engine::Texture t(size.x, size.y);
            std::vector<engine::Color32> px;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    const engine::Color c = raster->At(x, y);
                    // Channels are cut to whole numbers, so 0.5 becomes 127. Alpha is fixed at 255
                    // to make the picture opaque.
                    px.push_back({static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255),
                                  static_cast<uint8_t>(c.b * 255), 255});
                }
            t.SetPixels(std::move(px));
            engine::Screenshot::Write(t, std::string(dump) + std::to_string(size.x) + "-" +
                                             std::to_string(page.screen) + std::to_string(page.sub) + ".png");
        }
        for (const char* path : page.parts) {
            // ExpectInside() reports only numbers; the trace adds the path of the part that broke
            // the margin.
            SCOPED_TRACE(path);
            ASSERT_TRUE(screen->transform()->Find(path)->gameObject()->activeInHierarchy()) << path;
            ExpectInside(BoxOf(screen, path));
        }
    }
}

// The shared-replay screen's details, with the rider's and board's
// pictures, fit every shape clear of the title, the way back, the text rows
// and the options.
TEST_P(ScreenRender, TheSharedReplayDetailsFitWithTheirPictures)
{
    engine::GameObject* screen = Show("Home");
    ASSERT_TRUE(screen);
    Step(2);
    ASSERT_TRUE(korvan::ScreenManagerMain::instance);
    korvan::ScreenManagerMain::instance->Open(3, -1);
    Step(2);
    ASSERT_TRUE(screen->transform()->Find("Social")->gameObject()->activeInHierarchy());
    // The test loads no replay, so the details and both pictures are switched on by hand. The step
    // that follows lets the layout settle before anything is measured.
    for (const char* path : {"Social/Loaded", "Social/Loaded/Info/Costume", "Social/Loaded/Info/Board"})
        screen->transform()->Find(path)->gameObject()->SetActive(true);
    Step(1);
    const char* parts[] = {"Social/Title", "Social/Back", "Social/Loaded/Info/Rider", "Social/Loaded/Info/Costume",
                           "Social/Loaded/Info/Board", "Social/Loaded/Info/Options"};
    for (const char* path : parts)
        ExpectInside(BoxOf(screen, path));
    // Info holds several of the parts as children, so it overlaps them by nature. It is held to
    // the margins here and kept out of the list, whose 6 entries give 15 pairs to compare.
    ExpectInside(BoxOf(screen, "Social/Loaded/Info"));
    for (size_t i = 0; i < std::size(parts); ++i)
        for (size_t j = i + 1; j < std::size(parts); ++j) {
            const Box a = BoxOf(screen, parts[i]), b = BoxOf(screen, parts[j]);
            EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << parts[i] << " / " << parts[j];
        }
}

// The ten tests above run once for each of the three shapes, 30 in all. Their names end in the
// index into kShapes, so a failure in "/2" belongs to the tall phone, and reordering the array
// changes what those names mean.
INSTANTIATE_TEST_SUITE_P(Shapes, ScreenRender, ::testing::ValuesIn(kShapes));

} // namespace
