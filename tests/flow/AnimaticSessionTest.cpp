// A new player's first launch: the start animatic plays its three seconds
// (or until a key cuts it short), hands over to the splash, and the splash
// takes the player straight into the first run, the lesson, without the
// front end; a splash without the animatic, or with a link to handle, still
// goes home.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/scene/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "flow/GameScenes.h"
#include "online/DeepLinks.h"
#include "platform/Activity.h"
#include "platform/Intent.h"
#include "screens/TutorialInputTrigger.h"
#include "ui/AnimaticSequence.h"

namespace korvan {
namespace {

class AnimaticSessionTest : public GameProcessFixture {
protected:
    void SetUp() override { SessionTally::Clear(); }
    void TearDown() override
    {
        platform::android::app::Activity::current().setIntent({});
        EndSession();
    }

    void AfterFrame() override
    {
        const std::string& name = Scene();
        if (scenes.empty() || scenes.back() != name)
            scenes.push_back(name);
    }

    static const std::string& Scene() { return engine::SceneManager::ActiveScene().name(); }

    // A new player's first launch, from the animatic.
    void StartFirstLaunch()
    {
        StartSession(41, false, GameScenes::ANIMATIC);
        ASSERT_EQ(Scene(), "Animatic");
        ASSERT_NE(engine::GameObject::FindObjectOfType<AnimaticSequence>(), nullptr);
        scenes = {"Animatic"};
    }

    // Frames until the animatic has given way to the splash.
    int FramesInAnimatic(bool play)
    {
        int frames = 0;
        StepUntil([&] { return Scene() != "Animatic" || ++frames > 600; }, 601, play);
        return frames;
    }

    std::vector<std::string> scenes;
};

TEST_F(AnimaticSessionTest, TheAnimaticPlaysThreeSecondsThenTheSplashGoesStraightIntoTheLesson)
{
    StartFirstLaunch();
    const int frames = FramesInAnimatic(true);
    // Three seconds of 1/60 s frames (it ends on the first frame past them).
    EXPECT_GE(frames, 179);
    EXPECT_LE(frames, 183);
    ASSERT_EQ(Scene(), "Splash");
    EXPECT_TRUE(GameManager::bSkipToGame) << "the splash is told to go straight to the game";
    EXPECT_EQ(SessionTally::Count("animatic.skipped"), 0);

    ASSERT_TRUE(StepUntil([] { return TutorialInputTrigger::lesson != nullptr; }, 60 * 60));
    EXPECT_EQ(scenes, (std::vector<std::string>{"Animatic", "Splash", "Bridge", "Level"}))
        << "no front end between the splash and the first run";
    EXPECT_FALSE(GameManager::bSkipToGame) << "the splash cleared the flag it obeyed";
    EXPECT_EQ(SessionTally::Count("scenes.Animatic"), 1);
    EXPECT_EQ(SessionTally::Count("skip-to-game"), 1);
}

TEST_F(AnimaticSessionTest, AKeyCutsTheAnimaticShortAndStillSkipsToTheGame)
{
    StartFirstLaunch();
    const uint64_t at = input().frame();
    input().AtFrame(at + 30).KeyDown(engine::KeyCode::Return).AtFrame(at + 32).KeyUp(engine::KeyCode::Return);
    const int frames = FramesInAnimatic(false);
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 33);
    ASSERT_EQ(Scene(), "Splash");
    EXPECT_EQ(SessionTally::Count("animatic.skipped"), 1);
    ASSERT_TRUE(StepUntil([] { return Scene() == "Level" || Scene() == "Home"; }, 60 * 30));
    EXPECT_EQ(Scene(), "Level");
    EXPECT_FALSE(GameManager::bSkipToGame);
}

// The front end handles the link the game was opened with.
TEST_F(AnimaticSessionTest, AFirstLaunchThroughALinkGoesHomeAfterTheAnimatic)
{
    platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
    intent.data = "wobbokorvan://replay/AbC123";
    platform::android::app::Activity::current().setIntent(std::move(intent));
    ASSERT_TRUE(Global::instance());
    Global::instance()->OnNewIntent(platform::android::content::Intent::ACTION_VIEW);
    ASSERT_TRUE(DeepLinks::HasPendingDeeplink());
    StartFirstLaunch();
    FramesInAnimatic(true);
    ASSERT_TRUE(StepUntil([] { return Scene() != "Splash"; }, 60 * 30));
    EXPECT_EQ(scenes, (std::vector<std::string>{"Animatic", "Splash", "Home"}));
    EXPECT_FALSE(GameManager::bSkipToGame);
    EXPECT_EQ(SessionTally::Count("skip-to-game.held-for-link"), 1);
    EXPECT_EQ(SessionTally::Count("skip-to-game"), 0);
}

TEST_F(AnimaticSessionTest, ASplashWithoutTheAnimaticStillGoesHome)
{
    StartSession(41);
    scenes = {Scene()};
    ASSERT_EQ(Scene(), "Splash");
    ASSERT_TRUE(StepUntil([] { return Scene() != "Splash"; }, 60 * 30));
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "Home"}));
    EXPECT_EQ(SessionTally::Count("skip-to-game"), 0);
}

} // namespace
} // namespace korvan
