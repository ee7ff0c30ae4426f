// A link opened while a run is under way: it waits for the game over, then
// the run is left for the front end, which opens on the shared-replay
// screen and asks for the replay.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <string>
#include <vector>

#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/io/AppFolders.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "online/DeepLinks.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
#include "platform/LinkInbox.h"
#include "screens/SocialScreen.h"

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
