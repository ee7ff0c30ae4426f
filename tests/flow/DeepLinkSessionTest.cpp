// A link opened while a run is under way: it waits for the game over, then
// the run is left for the front end, which opens on the shared-replay
// screen and asks for the replay.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/io/AppFolders.h"
#include "engine/render/Window.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/RawImage.h"
#include "engine/render/Window.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/RawImage.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "online/DeepLinks.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
#include "platform/LinkInbox.h"
#include "replay/KorvanReplay.h"
#include "replay/KorvanReplay.h"
#include "screens/SocialScreen.h"
#include "shop/CostumeDataSet.h"
#include "shop/ItemPreviewSystem.h"
#include "ui/ScreenManagerMain.h"
#include "shop/CostumeDataSet.h"
#include "shop/ItemPreviewSystem.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {
namespace {

class DeepLinkSessionTest : public GameProcessFixture {
protected:
    void SetUp() override { StartSession(20915); }
    void TearDown() override
    {
        platform::android::app::Activity::current().setIntent({});
        EndSession();
    }
    static std::string Scene() { return engine::SceneManager::ActiveScene().name(); }
    static void Deliver(const std::string& link)
    {
        platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
        intent.data = link;
        platform::android::app::Activity::current().setIntent(std::move(intent));
        ASSERT_TRUE(Global::instance());
        Global::instance()->OnNewIntent(platform::android::content::Intent::ACTION_VIEW);
    }
};

TEST_F(DeepLinkSessionTest, ALinkDuringARunOpensTheSharedReplayScreenAfterTheGameOver)
{
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 60));
    Deliver("wobbokorvan://replay/AbC123");
    // The run goes on to its game over; only then is the link taken.
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 120));
    EXPECT_EQ(Scene(), "Level");
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home" && SocialScreen::shown; }, 60 * 30));
    EXPECT_TRUE(SocialScreen::bActive);
    // Offline, the replay cannot be had: the screen says so.
    ASSERT_TRUE(StepUntil([] {
        engine::Transform* dialog = SocialScreen::shown ? SocialScreen::shown->transform()->Find("YesNoDialog") : nullptr;
        return dialog && dialog->gameObject()->activeSelf();
    }, 60 * 5, false));
}

TEST_F(DeepLinkSessionTest, AReplayIdThatIsNotAPlainNameIsRefusedBeforeAnyRequest)
{
    std::vector<std::string> log;
    engine::Log::SetSink([&log](engine::Log::Level, std::string_view m) { log.emplace_back(m); });
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 60));
    Deliver("wobbokorvan://replay/..%2F..%2Fsavegame");
    const bool opened = StepUntil([] { return Scene() == "Home" && SocialScreen::shown; }, 60 * 180);
    engine::Log::SetSink(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(SocialScreen::shown->replay_id.has_value()) << "no fetch was started";
    bool refused = false;
    for (const std::string& line : log)
        refused = refused || line.find("shared replay: refused the replay id") != std::string::npos;
    EXPECT_TRUE(refused);
}

// The shared run's rider and board are drawn off-screen by the item preview
// renderer onto the screen's two pictures: the model fills the middle, the
// preview backdrop the corners, and another costume draws another rider.
TEST_F(DeepLinkSessionTest, TheSharedReplayScreenShowsTheRunsRiderAndBoardDrawnOffScreen)
{
    constexpr int W = 320, H = 180;
    engine::Window* window = OffscreenWindow(W, H);
    if (!window)
        GTEST_SKIP() << "no GL context";
    DrawInto(*window, W, H);
    ASSERT_TRUE(StepUntil([] { return Scene() == "Home" && ScreenManagerMain::instance; }, 60 * 10, false));
    ScreenManagerMain::instance->Open(ScreenManagerMain::Screen::Social, -1);
    ASSERT_TRUE(StepUntil([] { return SocialScreen::shown != nullptr; }, 30, false));
    SocialScreen& screen = *SocialScreen::shown;
    ASSERT_TRUE(screen.costume && screen.board) << "the layout has both pictures";
    const CostumeDataSet* costumes = CostumeDataSet::instance();
    ASSERT_TRUE(costumes && costumes->values().size() > 1);

    struct Shown {
        std::shared_ptr<const engine::UITexture> rider, board;
    };
    auto show = [&](uint8_t costume) {
        auto header = std::make_shared<KorvanReplay>();
        header->costumePartsIndex.fill(costume);
        EXPECT_TRUE(SocialScreen::HeaderIndicesValid(*header));
        screen.replay = header;
        screen.SetLoaded();
        screen.UpdateState();
        StepUntil([] { return false; }, 2, false);
        return Shown{screen.costume->image(), screen.board->image()};
    };
    auto at = [](const engine::UITexture& p, int x, int y) {
        const uint8_t* c = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    // Samples of the middle that differ from the backdrop in the corner.
    auto covered = [&](const engine::UITexture& p) {
        const auto backdrop = at(p, 4, 4);
        int n = 0;
        for (int y = 156; y < 356; y += 8)
            for (int x = 206; x < 306; x += 8)
                n += at(p, x, y) != backdrop;
        return n;
    };
    const Shown first = show(0);
    ASSERT_TRUE(first.rider && first.board);
    EXPECT_TRUE(screen.costume->gameObject()->activeInHierarchy());
    EXPECT_TRUE(screen.board->gameObject()->activeInHierarchy());
    for (const auto* picture : {first.rider.get(), first.board.get()}) {
        ASSERT_EQ(picture->width, ItemPreviewSystem::ITEM_TEX_SIZE);
        const auto corner = at(*picture, 4, 4);
        EXPECT_NEAR(corner[0], 36, 3) << "the preview backdrop";
        EXPECT_NEAR(corner[1], 48, 3);
        EXPECT_GT(covered(*picture), 20) << "the model covers the middle";
    }
    const Shown second = show(1);
    ASSERT_TRUE(second.rider);
    int differ = 0;
    for (int y = 156; y < 356; y += 8)
        for (int x = 206; x < 306; x += 8)
            differ += at(*first.rider, x, y) != at(*second.rider, x, y);
    EXPECT_GT(differ, 10) << "the second costume draws another rider";
    // Fetching hides them again until the next header shows.
    screen.SetLoading();
    EXPECT_FALSE(screen.costume->gameObject()->activeSelf());
}

// Links a second launch hands to this running copy go through the same
// checks as any other: a foreign scheme opens nothing, the game's own link
// opens the shared-replay screen once the run is over.
TEST_F(DeepLinkSessionTest, LinksHandedOverByASecondLaunchAreCheckedThenOpened)
{
    std::vector<std::string> log;
    engine::Log::SetSink([&log](engine::Log::Level, std::string_view m) { log.emplace_back(m); });
    const long handed = SessionTally::Count("deeplinks.handed-over");
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::Play); }, 60 * 60));
    ASSERT_TRUE(platform::LinkInbox::Send(engine::AppFolders::Data(), "file:///etc/passwd"));
    ASSERT_TRUE(StepUntil([&] { return SessionTally::Count("deeplinks.handed-over") == handed + 1; }, 60, false));
    ASSERT_TRUE(StepUntil([] { return InState(LevelState::GameOver); }, 60 * 120));
    ASSERT_TRUE(StepUntil([&] {
        for (const std::string& line : log)
            if (line.find("deep link: refused \"file:///etc/passwd\"") != std::string::npos)
                return true;
        return false;
    }, 60, false));
    EXPECT_FALSE(SocialScreen::onLoad) << "nothing was opened";
    ASSERT_TRUE(platform::LinkInbox::Send(engine::AppFolders::Data(), "wobbokorvan://replay/Handed42"));
    const bool opened = StepUntil([] { return Scene() == "Home" && SocialScreen::shown; }, 60 * 30);
    engine::Log::SetSink(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(SessionTally::Count("deeplinks.handed-over"), handed + 2);
}

} // namespace
} // namespace korvan
