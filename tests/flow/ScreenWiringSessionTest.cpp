// The front end and the run as a player meets them: the quality setting
// applied when the scenes start, the screens opened through the screen
// managers and counted, the front screen's stats ticker and gift timer
// standing in its layout, the present indicator leading to the presents.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <array>
#include <cmath>
#include <string>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/io/Prefs.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Screen.h"
#include "support/RasterCanvas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "flow/DeviceIdentifier.h"
#include "flow/FrontEnd.h"
#include "flow/RunScreens.h"
#include "online/Achievements.h"
#include "screens/FrontScreen.h"
#include "screens/HUDScreen.h"
#include "screens/HomeScreen.h"
#include "screens/StatsTicker.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/DeviceMargin.h"
#include "ui/DeviceMarginElement.h"
#include "ui/RecordingIndicator.h"
#include "ui/RenderTargetCamera.h"
#include "ui/UIScreenManager.h"
#include "ui/ZindleStandaloneInputModule.h"
#include "ui/ZindleTouchInputModule.h"
#include "engine/ui/EventSystem.h"
#include "screens/PauseScreen.h"
#include "world/DistanceBooster.h"

namespace korvan {
namespace {

class ScreenWiringSessionTest : public GameProcessFixture {
protected:
    void TearDown() override
    {
        EndSession();
        engine::Prefs::DeleteKey(DeviceIdentifier::QUALITY_SETTING);
        engine::QualitySettings::Reset();
        engine::Time::SetTargetFrameRate(60);
        input().SetMousePresent(true);
        input().SetTouchSupported(false);
    }
    static bool AtFront()
    {
        if (engine::SceneManager::ActiveScene().name() != "Home" || !HomeScreen::instance)
            return false;
        engine::Transform* front = HomeScreen::instance->transform()->Find("Front");
        return front && front->gameObject()->activeInHierarchy();
    }
};

TEST_F(ScreenWiringSessionTest, TheQualitySettingAppliesWhenTheFrontEndAndTheRunStart)
{
    engine::Prefs::SetInt(DeviceIdentifier::QUALITY_SETTING, 2);
    StartSession(7);
    ASSERT_TRUE(StepUntil(AtFront, 1800));
    StepUntil([] { return false; }, 2, false); // the scene's objects start
    // Set to 60 at start-up; the front end's quality switch lowers it.
    EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 0.8f);
    EXPECT_TRUE(RenderTargetCamera::instance);

    // A scene without a render-target camera keeps what it has.
    engine::Time::SetTargetFrameRate(60);
    RenderTargetCamera* camera = RenderTargetCamera::instance;
    RenderTargetCamera::instance = nullptr;
    EXPECT_FALSE(DeviceIdentifier::SetQualityLevel(0));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    RenderTargetCamera::instance = camera;

    engine::Prefs::SetInt(DeviceIdentifier::QUALITY_SETTING, 4);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 3600));
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 1.0f);
}

TEST_F(ScreenWiringSessionTest, TheFrontScreenCarriesTheTickerAndTheRunItsScreensThroughTheRegistry)
{
    SessionTally::Clear();
    // A device with a cut-out of 80 pixels on its left edge.
    const auto deviceMargins = DeviceMargin::safeMargins;
    DeviceMargin::safeMargins = [] { return std::array<float, 4>{80.0f, 0.0f, 0.0f, 0.0f}; };
    StartSession(7);
    ASSERT_TRUE(StepUntil(AtFront, 1800));
    EXPECT_GE(SessionTally::Count("screens.Home"), 1);
    EXPECT_GE(SessionTally::Count("screens.Front"), 1);

    // The stats ticker scrolls the player's statistics under the logo.
    engine::Transform* front = HomeScreen::instance->transform()->Find("Front");
    auto* ticker = front->Find("StatsTicker")->gameObject()->GetComponent<StatsTicker>();
    ASSERT_TRUE(ticker);
    StepUntil([] { return false; }, 30, false);
    ASSERT_TRUE(ticker->gameObject()->activeInHierarchy());
    ASSERT_FALSE(ticker->activeStatsTexts.empty());
    EXPECT_EQ(ticker->activeStatsTexts.front()->text(), ticker->statsStrings.at(
        static_cast<size_t>(ticker->firstTickerStatIndex)));
    // The gift timer counts down to the next present only once one was
    // collected; a first visit shows no count-down.
    engine::Transform* gift = front->Find("GiftTimer/Offset");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->gameObject()->activeSelf(), GameData::TimeToNextPresent().count() > 0);
    // A waiting present shows the indicator, which opens the present screen.
    engine::Transform* present = front->Find("PresentIndicator");
    ASSERT_TRUE(present);
    EXPECT_EQ(present->gameObject()->activeSelf(), GameData::IsPresentAvaliable());

    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 3600));
    ASSERT_TRUE(RunScreens::instance && RunScreens::instance->screens());
    UIScreenManager* registry = RunScreens::instance->screens();
    EXPECT_EQ(registry->Get<HUDScreen>(), RunScreens::instance->hud());
    EXPECT_TRUE(registry->Get<HUDScreen>()->gameObject()->activeSelf());
    EXPECT_GE(SessionTally::Count("screens.HUD"), 1);
    // The screen recorder's marker is in the HUD, hidden while nothing
    // records the screen (the layout has it shown: it hid itself).
    engine::Transform* marker = registry->Get<HUDScreen>()->transform()->Find("Recording");
    ASSERT_TRUE(marker && marker->gameObject()->GetComponent<RecordingIndicator>());
    EXPECT_FALSE(marker->gameObject()->activeSelf());
    // A booster's flight hides the run's screens at once and brings them
    // back as they were.
    DistanceBooster::showScreens.Invoke(false);
    EXPECT_FALSE(RunScreens::instance->canvas()->enabled());
    EXPECT_TRUE(registry->Get<HUDScreen>()->gameObject()->activeSelf());
    DistanceBooster::showScreens.Invoke(true);
    EXPECT_TRUE(RunScreens::instance->canvas()->enabled());
    // The end of the run reports the achievements' progress.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 300));
    // (after the run's mission notices, which come first)
    ASSERT_TRUE(CloseMissionNotices());
    EXPECT_TRUE(StepUntil([] { return Achievements::GetProgress("complete.25.runs") > 0.0f; }, 60 * 5, false));
    // The HUD's corner widgets keep clear of the cut-out (in canvas units),
    // the middle ones stay where the layout has them.
    StepUntil([] { return false; }, 2);
    DeviceMargin::safeMargins = deviceMargins;
    engine::Transform* hud = RunScreens::instance->hud()->transform();
    ASSERT_TRUE(hud->Find("Coins")->gameObject()->GetComponent<DeviceMarginElement>());
    const float scale = RunScreens::instance->canvas()->scaleFactor();
    EXPECT_NEAR(hud->Find("Coins")->gameObject()->GetComponent<engine::RectTransform>()->offsetMin().x,
                24.0f + 80.0f / scale, 0.5f);
    EXPECT_NEAR(hud->Find("Distance")->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x, 0.0f,
                1e-3f);
}

TEST_F(ScreenWiringSessionTest, OnATouchScreenAloneTheRunsButtonsTakeFingersThroughTheTouchModule)
{
    StartSession(7);
    ASSERT_TRUE(StepUntil(AtFront, 1800));
    // A device with a touch screen and neither mouse nor gamepad.
    input().SetMousePresent(false);
    input().SetTouchSupported(true);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 3600));
    StepUntil([] { return false; }, 30);
    engine::EventSystem* events = engine::EventSystem::current();
    ASSERT_TRUE(events);
    EXPECT_TRUE(dynamic_cast<ZindleTouchInputModule*>(events->currentInputModule()));
    // A finger on the pause button, held for a few frames and lifted there.
    PauseScreen* pause = RunScreens::instance->pause();
    ASSERT_TRUE(pause && !pause->gameObject()->activeSelf());
    const glm::vec2 button = CentreOf(*RunScreens::instance->hud()->transform()->Find("Pause"));
    const uint64_t at = input().frame();
    input().AtFrame(at + 1).TouchDown(0, button).AtFrame(at + 4).TouchUp(0, button);
    StepUntil([] { return false; }, 8, false);
    EXPECT_TRUE(pause->gameObject()->activeSelf()) << "the lifted finger clicked the pause button";
    // The game over's mission list scrolls under the standalone module.
    RunStateMachine::instance->Pause(false);
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 300));
    StepUntil([] { return false; }, 2, false);
    EXPECT_TRUE(dynamic_cast<ZindleStandaloneInputModule*>(events->currentInputModule()));
}

TEST_F(ScreenWiringSessionTest, TheFrontScreenIsDrawnWithItsTickerInThePaletteColours)
{
    constexpr int W = 1280, H = 720;
    StartSession(7);
    ASSERT_TRUE(StepUntil(AtFront, 1800));
    testsupport::RasterCanvas ui(W, H, engine::Color(0, 0, 0, 0));
    engine::Screen::SetSize(W, H);
    StepUntil([] { return false; }, 20, false);
    engine::Engine::SetCanvas(&ui);
    StepUntil([] { return false; }, 1, false);
    engine::Engine::SetCanvas(nullptr);
    engine::Transform* ticker = HomeScreen::instance->transform()->Find("Front/StatsTicker");
    ASSERT_TRUE(ticker && ticker->gameObject()->activeInHierarchy());
    const auto corners = ticker->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    engine::Screen::Reset();
    // The strip: its shade, the labels in the accent (Main.Accent) and the
    // values in white, clipped to the strip.
    const engine::Color accent(0.949f, 0.698f, 0.4745f, 1);
    int labels = 0, values = 0, strip = 0, outside = 0;
    const int x0 = static_cast<int>(corners[0].x), x1 = static_cast<int>(corners[2].x);
    const int y0 = static_cast<int>(corners[0].y), y1 = static_cast<int>(corners[2].y);
    for (int y = y0 + 2; y < y1 - 2; ++y)
        for (int x = x0 + 2; x < x1 - 2; ++x, ++strip) {
            const engine::Color c = ui.At(x, y);
            labels += std::fabs(c.r - accent.r) < 0.1f && std::fabs(c.g - accent.g) < 0.1f &&
                      std::fabs(c.b - accent.b) < 0.1f;
            values += c.r > 0.92f && c.g > 0.92f && c.b > 0.92f;
        }
    for (int x = 0; x < W; ++x) // just above the strip: no ticker text spills over
        outside += ui.At(x, y1 + 3).r > 0.92f && ui.At(x, y1 + 3).a > 0.5f;
    EXPECT_GT(labels, 50) << "label texts drawn in the accent";
    EXPECT_GT(values, 50) << "value texts drawn in white";
    EXPECT_LT(labels + values, strip / 2) << "text over a shaded strip, not a filled box";
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace korvan
