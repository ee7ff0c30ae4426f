// The mission screens in the game: the game over's overlay with the run's
// notices (drawn, read and closed one by one, each paying its reward),
// then the results; and the Missions tab's list with its rank popup.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "flow/FrontEnd.h"
#include "flow/RunScreens.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "missions/MissionsSystem.h"
#include "screens/GameOverScreen.h"
#include "screens/MissionScreen.h"
#include "screens/MissionStub.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/Translation.h"

namespace korvan {
namespace {

constexpr int W = 640, H = 360;

class MissionScreensSession : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }
    void TearDown() override { EndSession(); }

    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    static MissionUpdatesScreen* Overlay() { return RunScreens::instance ? RunScreens::instance->missionUpdates() : nullptr; }
    static bool NoticeUp()
    {
        MissionUpdatesScreen* o = Overlay();
        return o && (o->missionUpdatePopup.active() || o->rankUpdatePopup.active());
    }
    // The scripted player rides and declines the revive; the notices are the test's.
    bool Feeds() const override { return !NoticeUp(); }

    // The frame's colour at the middle of an element, drawn now.
    static bool Near(engine::Color32 c, int r, int g, int b, int tolerance = 40)
    {
        return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
    }
    static glm::ivec2 Pixel(const engine::Transform& t)
    {
        const glm::vec2 c = CentreOf(t);
        return {static_cast<int>(c.x), static_cast<int>(c.y)};
    }
};

TEST_F(MissionScreensSession, TheGameOverShowsTheRunsNoticesThenTheResultsAndTheMissionsTabListsThem)
{
    SessionTally::Clear();
    engine::Window* window = OffscreenWindow(W, H);
    // A new player's first run ends with "Finish your first run" done.
    ASSERT_TRUE(StepUntil([] { return NoticeUp(); }, 60 * 300));
    ASSERT_TRUE(InState(LevelState::GameOver));
    GameOverScreen* gameOver = RunScreens::instance->gameOver();
    EXPECT_FALSE(gameOver->mainRoot->activeInHierarchy()) << "the results wait for the notices";
    EXPECT_FALSE(MissionsSystem::roundActive()) << "the round ended into the listening overlay";
    MissionUpdatesScreen* overlay = Overlay();
    ASSERT_TRUE(overlay->missionUpdatePopup.active());
    EXPECT_EQ(overlay->missionUpdatePopup.descriptionTxt->text(), Translation::Get("ach.first_run.desc"))
        << "the last notice received is shown first: the round end's own";
    EXPECT_GE(SessionTally::Count("missions-completed"), 1);
    EXPECT_EQ(SessionTally::Count("screens.MissionUpdates"), 1);

    engine::Transform* popup = overlay->missionUpdatePopup.dialog->transform();
    if (window) {
        StepUntil([] { return false; }, 20, false); // the popup settles
        DrawInto(*window, W, H);
        auto frame = CaptureFrame(*window);
        ASSERT_TRUE(frame);
        const glm::ivec2 ok = Pixel(*popup->Find("Dialog/OK"));
        const glm::ivec2 icon = Pixel(*popup->Find("Dialog/Icon"));
        const auto box = popup->Find("Dialog")->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        EXPECT_TRUE(Near(frame->GetPixel(ok.x + 35, ok.y), 0xFF, 0xD2, 0x3F)) << "the OK button in the coin colour";
        EXPECT_TRUE(Near(frame->GetPixel(icon.x + 15, icon.y), 242, 178, 121)) << "the first run's icon";
        const engine::Color32 shade = frame->GetPixel(static_cast<int>(box[0].x) + 6, static_cast<int>(box[2].y) - 6);
        EXPECT_LT(shade.r + shade.g + shade.b, 200) << "the dialog's dark face";
    }

    // Closing the popup pays its reward: 50 coins at the first rank.
    const int32_t coins = GameData::current->coinsByMission;
    ClickElement(*popup, "Dialog/OK");
    EXPECT_EQ(GameData::current->coinsByMission, coins + 50);
    std::vector<std::string> rest;
    ASSERT_TRUE(CloseMissionNotices(600, &rest));
    EXPECT_GE(SessionTally::Count("mission-rewards-paid"), 1 + static_cast<long>(rest.size()));
    ASSERT_TRUE(StepUntil([gameOver] { return gameOver->mainRoot->activeInHierarchy(); }, 10, false));
    EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty());
    EXPECT_TRUE(MissionsSystem::user_->notices_.empty()) << "every notice paid";

    // Home, then the Missions tab.
    ClickElement(*gameOver->transform(), "Main/Tabs/Home");
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home"; }, 60 * 10, false));
    StepUntil([] { return false; }, 40, false);
    engine::GameObject* frontEnd = engine::GameObject::Find("FrontEnd");
    ASSERT_TRUE(frontEnd);
    engine::GameObject* screens = frontEnd->GetComponent<FrontEnd>()->screens;
    ClickElement(*screens->transform(), "Home/Front/Tabs/Missions");
    MissionScreen* missions = MissionScreen::instance;
    ASSERT_TRUE(missions && missions->gameObject()->activeInHierarchy());
    EXPECT_EQ(SessionTally::Count("screens.Missions"), 1);
    ASSERT_FALSE(missions->missions.empty());
    MissionStub* first = missions->missions.front();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name_, Translation::Get("ach.first_run.title"));
    EXPECT_EQ(first->completeness_, 1.0f);
    EXPECT_TRUE(first->complete->activeSelf());
    EXPECT_EQ(first->progressTxt->text(), "100%");
    EXPECT_EQ(missions->rankInfo.rankTxt->text(), Translation::Get("rank.rookie.title"));
    if (window) {
        StepUntil([] { return false; }, 5, false);
        DrawInto(*window, W, H);
        auto frame = CaptureFrame(*window);
        ASSERT_TRUE(frame);
        const glm::ivec2 bar = Pixel(*first->transform()->Find("Progress"));
        EXPECT_TRUE(Near(frame->GetPixel(bar.x - 60, bar.y), 0xF2, 0xB2, 0x79)) << "a full bar in the accent";
        const glm::ivec2 mark = Pixel(*first->transform()->Find("Complete"));
        EXPECT_TRUE(Near(frame->GetPixel(mark.x, mark.y), 0x19, 0xB8, 0x6B)) << "the complete mark";
    }

    // The ranks' popup marks the player's rank only.
    ClickElement(*missions->transform(), "Header/ViewRanks");
    ASSERT_TRUE(missions->rankInfoPopup->gameObject()->activeSelf());
    ASSERT_EQ(missions->ranks.size(), 5u);
    int earned = 0;
    for (const auto& rank : missions->ranks)
        earned += rank.earned && rank.earned->activeSelf();
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(missions->ranks[0].earned->activeSelf());
    ClickElement(*missions->rankInfoPopup->transform(), "Dialog/Close");
    EXPECT_FALSE(missions->rankInfoPopup->gameObject()->activeSelf());

    // Back: the rows are gone and the front screen is up.
    ClickElement(*missions->transform(), "Header/Back");
    EXPECT_TRUE(missions->missions.empty());
    EXPECT_TRUE(screens->transform()->Find("Home/Front")->gameObject()->activeInHierarchy());
}

} // namespace
} // namespace korvan
