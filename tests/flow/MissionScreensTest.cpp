// The mission screens in the game: the game over's overlay with the run's
// notices (drawn, read and closed one by one, each paying its reward),
// then the results; and the Missions tab's list with its rank popup.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"
#include "support/RasterCanvas.h"

#include <array>
#include <cstdlib>

#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/SessionTally.h"
#include "flow/FrontEnd.h"
#include "flow/RunScreens.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Text.h"
#include "missions/MissionsSystem.h"
#include "screens/GameOverScreen.h"
#include "screens/MissionScreen.h"
#include "screens/MissionStub.h"
#include "screens/MissionUpdatesScreen.h"
#include "ui/Translation.h"
#include "ui/PopupDialog.h"
#include "engine/ui/RectTransform.h"

namespace korvan {
namespace {

// The same size is given to the canvas and to the screen in DrawUi, so a laid-out corner can be
// used directly as a pixel position on the canvas.
constexpr int W = 640, H = 360;

class MissionScreensSession : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }
    void TearDown() override { EndSession(); }

    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    // Null while there is no RunScreens instance, so it can be polled on each frame of a session,
    // before those screens exist as well as after.
    static MissionUpdatesScreen* Overlay() { return RunScreens::instance ? RunScreens::instance->missionUpdates() : nullptr; }
    // A notice is one of two popups of the overlay, for a mission or for a rank. Feeds turns false
    // while either is active, which keeps the scripted player from closing a popup the test has
    // yet to read.
    static bool NoticeUp()
    {
        MissionUpdatesScreen* o = Overlay();
        return o && (o->missionUpdatePopup.active() || o->rankUpdatePopup.active());
    }
    // The scripted player rides and declines the revive; the notices are the test's.
    bool Feeds() const override { return !NoticeUp(); }

    // One frame's UI drawn off-screen at W x H, with where the elements
    // were laid out for it.
    struct Drawn {
        // Starts from zero alpha, so the alpha sampled at a point tells whether the UI drew
        // anything there.
        testsupport::RasterCanvas canvas{W, H, engine::Color(0, 0, 0, 0), false};
        std::vector<std::pair<const engine::Transform*, std::array<glm::vec3, 4>>> boxes;
        // A point of the element (0..1 across and up), in the frame's pixels.
        glm::ivec2 At(const engine::Transform& t, glm::vec2 share) const
        {
            // Looks the element up by address and interpolates between corners 0 and 2, taken as
            // opposite ones. With corners (100, 50) and (300, 90), a share of (0.85, 0.5) gives x
            // = 100 + 200 * 0.85 = 270 and y = 50 + 40 * 0.5 = 70. A rotated element would not be
            // followed.
            for (const auto& [element, c] : boxes)
                if (element == &t)
                    return {static_cast<int>(c[0].x + (c[2].x - c[0].x) * share.x),
                            static_cast<int>(c[0].y + (c[2].y - c[0].y) * share.y)};
            // ADD_FAILURE marks the test as failed but does not stop it, so a pixel inside the
            // canvas is still returned for the caller to sample.
            ADD_FAILURE() << t.gameObject()->name() << " was not laid out for the frame";
            return {0, 0};
        }
    };
    // Resizes the screen, draws a single frame into the canvas, records the corners and puts the
    // screen size back. Every element passed must be non-null and carry a RectTransform, as both
    // are dereferenced unchecked.
    Drawn DrawUi(std::vector<const engine::Transform*> elements)
    {
        Drawn d;
        engine::Screen::SetSize(W, H);
        // A condition that never holds makes StepUntil a plain wait of the given number of frames;
        // the last argument leaves the scripted player out. These two let the layout take up the
        // new size before anything is captured.
        StepUntil([] { return false; }, 2, false);
        engine::Engine::SetCanvas(&d.canvas);
        StepUntil([] { return false; }, 1, false);
        // The engine was handed the address of a local, so it is detached as soon as its one frame
        // is drawn.
        engine::Engine::SetCanvas(nullptr);
        // The elements' corners at the frame's size.
        for (const engine::Transform* t : elements)
            d.boxes.emplace_back(t, t->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners());
        // Comes after the corners are read: once the size is reset, the next frames lay the
        // elements out afresh and the positions would no longer match the picture.
        engine::Screen::Reset();
        StepUntil([] { return false; }, 2, false);
        return d;
    }
    // Channels go from 0..1 to rounded bytes before comparing: 0.92 becomes 235, which is 20 away
    // from 0xFF and passes at the default tolerance of 40. The alpha condition rejects pixels that
    // are empty or only partly covered.
    static bool Near(engine::Color c, int r, int g, int b, int tolerance = 40)
    {
        auto close = [tolerance](float v, int want) { return std::abs(static_cast<int>(v * 255.0f + 0.5f) - want) <= tolerance; };
        return c.a > 0.9f && close(c.r, r) && close(c.g, g) && close(c.b, b);
    }
    // Prints the channels as they are stored, 0..1 with alpha last, while the expected colours in
    // the checks are bytes.
    static std::string Rgb(engine::Color c)
    {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    }
};

// One continuous session: each stage starts on the screen the stage before it left open, so the
// clicks cannot be reordered. ASSERT guards what later lines dereference or depend on.
TEST_F(MissionScreensSession, TheGameOverShowsTheRunsNoticesThenTheResultsAndTheMissionsTabListsThem)
{
    // The tallies are static and outlive a session; the exact screen counts further down need them
    // to start from nothing.
    SessionTally::Clear();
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
    // A lower bound, since the same run may complete other missions too.
    EXPECT_GE(SessionTally::Count("missions-completed"), 1);
    EXPECT_EQ(SessionTally::Count("screens.MissionUpdates"), 1);

    engine::Transform* popup = overlay->missionUpdatePopup.dialog->transform();
    {
        StepUntil([] { return false; }, 20, false); // the popup settles
        Drawn ui = DrawUi({popup->Find("Dialog/OK"), popup->Find("Dialog"), popup});
        const glm::ivec2 ok = ui.At(*popup->Find("Dialog/OK"), {0.85f, 0.5f});
        const glm::ivec2 corner = ui.At(*popup->Find("Dialog"), {0.03f, 0.97f});
        const glm::ivec2 shade = ui.At(*popup, {0.02f, 0.02f});
        EXPECT_TRUE(Near(ui.canvas.At(ok.x, ok.y), 0xFF, 0xD2, 0x3F)) << "the OK button in the coin colour: " << Rgb(ui.canvas.At(ok.x, ok.y));
        EXPECT_TRUE(Near(ui.canvas.At(corner.x, corner.y), 0x24, 0x30, 0x2A)) << "the dialog's face: " << Rgb(ui.canvas.At(corner.x, corner.y));
        EXPECT_GT(ui.canvas.At(shade.x, shade.y).a, 0.5f) << "the shade over the results";
    }

    // Closing the popup pays its reward: 50 coins at the first rank.
    const int32_t coins = GameData::current->coinsByMission;
    // The total was read just before this click, so the payment is checked as a difference and
    // does not depend on what was there already.
    ClickElement(*popup, "Dialog/OK");
    EXPECT_EQ(GameData::current->coinsByMission, coins + 50);
    std::vector<std::string> rest;
    ASSERT_TRUE(CloseMissionNotices(600, &rest));
    // The 1 is the notice closed by hand above; rest holds those closed by the helper. With two
    // more closed, at least three rewards must have been paid.
    EXPECT_GE(SessionTally::Count("mission-rewards-paid"), 1 + static_cast<long>(rest.size()));
    ASSERT_TRUE(StepUntil([gameOver] { return gameOver->mainRoot->activeInHierarchy(); }, 10, false));
    EXPECT_TRUE(MissionsSystem::pendingMissionCompletes.empty());
    EXPECT_TRUE(MissionsSystem::user_->notices_.empty()) << "every notice paid";

    // The results' Missions button: the list over the game scene, and back.
    ClickElement(*gameOver->transform(), "Main/Missions");
    ASSERT_TRUE(gameOver->missionScreen && gameOver->missionScreen->gameObject()->activeSelf());
    EXPECT_FALSE(gameOver->mainRoot->activeSelf());
    EXPECT_FALSE(gameOver->missionScreen->missions.empty());
    ClickElement(*gameOver->missionScreen->transform(), "Header/Back");
    EXPECT_FALSE(gameOver->missionScreen->gameObject()->activeSelf());
    EXPECT_TRUE(gameOver->mainRoot->activeSelf()) << "the results come back";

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
    // One opening came from the results' Missions button and one from this tab, both counted under
    // the same name.
    EXPECT_EQ(SessionTally::Count("screens.Missions"), 2);
    ASSERT_FALSE(missions->missions.empty());
    MissionStub* first = missions->missions.front();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name_, Translation::Get("ach.first_run.title"));
    EXPECT_EQ(first->completeness_, 1.0f);
    EXPECT_TRUE(first->complete->activeSelf());
    EXPECT_EQ(first->progressTxt->text(), "100%");
    EXPECT_EQ(missions->rankInfo.rankTxt->text(), Translation::Get("rank.rookie.title"));
    {
        StepUntil([] { return false; }, 5, false);
        Drawn ui = DrawUi({first->transform()->Find("Progress"), first->transform()->Find("Complete"),
                           missions->transform()->Find("Header/RankInfo")});
        const glm::ivec2 bar = ui.At(*first->transform()->Find("Progress"), {0.2f, 0.5f});
        const glm::ivec2 mark = ui.At(*first->transform()->Find("Complete"), {0.5f, 0.5f});
        const glm::ivec2 offer = ui.At(*missions->transform()->Find("Header/RankInfo"), {0.02f, 0.5f});
        EXPECT_TRUE(Near(ui.canvas.At(bar.x, bar.y), 0xF2, 0xB2, 0x79)) << "a full bar in the accent: " << Rgb(ui.canvas.At(bar.x, bar.y));
        EXPECT_TRUE(Near(ui.canvas.At(mark.x, mark.y), 0x19, 0xB8, 0x6B)) << "the complete mark: " << Rgb(ui.canvas.At(mark.x, mark.y));
        // Only the alpha is checked here, so the panel may have any colour as long as something is
        // drawn.
        EXPECT_GT(ui.canvas.At(offer.x, offer.y).a, 0.3f) << "the rank panel is drawn";
    }

    // The ranks' popup marks the player's rank only.
    ClickElement(*missions->transform(), "Header/ViewRanks");
    ASSERT_TRUE(missions->rankInfoPopup->gameObject()->activeSelf());
    // Stops the test on a wrong size, because ranks[0] is indexed below.
    ASSERT_EQ(missions->ranks.size(), 5u);
    int earned = 0;
    for (const auto& rank : missions->ranks)
        earned += rank.earned && rank.earned->activeSelf();
    // The loop adds 1 for each active mark and 0 for a missing or hidden one. Together with the
    // next check this proves that the first rank is marked and the other four are not.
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
