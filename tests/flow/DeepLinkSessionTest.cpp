// A link opened while a run is under way: it waits for the game over, then
// the run is left for the front end, which opens on the shared-replay
// screen and asks for the replay.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "online/DeepLinks.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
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

} // namespace
} // namespace korvan
