// The first run's lesson in the real game scene: a new player is taught to
// tap and to hold on the start section; a player who has seen it, a watched
// run and a race against a ghost never get it.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <functional>
#include <string>

#include "core/GameData.h"
#include "flow/RunReplay.h"
#include "flow/RunStateMachine.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "rider/InputManager.h"
#include "rider/SkateController.h"
#include "rider/TimeScaleController.h"
#include "screens/HUDScreen.h"
#include "screens/TutorialInputTrigger.h"
#include "screens/TutorialLogoTrigger.h"
#include "ui/Translation.h"

namespace korvan {
namespace {

using engine::KeyCode;
using Step = TutorialInputTrigger::Step;

class TutorialSessionTest : public GameProcessFixture {
protected:
    void TearDown() override { EndSession(); }

    static RunStateMachine* Run() { return RunStateMachine::instance; }
    static bool InScene(const char* name) { return engine::SceneManager::ActiveScene().name() == name; }
    static glm::vec3 RiderPosition() { return Run()->rider().root->transform()->position(); }
    static Step LessonStep() { return TutorialInputTrigger::lesson ? TutorialInputTrigger::lesson->step : Step::Idle; }

    void Frames(int n) { StepUntil([] { return false; }, n, false); }
    void Jump(bool down) { input().FeedKey(KeyCode::Space, down); }

    // Plays to the end of the session (back home after a run), calling
    // `frame` on every frame of the game scene.
    void PlayToHome(const std::function<void()>& frame = nullptr)
    {
        bool ranRun = false;
        ASSERT_TRUE(StepUntil([&] {
            ranRun = ranRun || InScene("Level");
            if (ranRun && Run() && frame)
                frame();
            return ranRun && InScene("Home");
        }, 60 * 60 * 5));
    }

    // The course's two tutorial volumes (each is the collider on its object).
    static engine::Collider* Volume(engine::Component* c) { return c ? c->gameObject()->GetComponent<engine::Collider>() : nullptr; }
    static engine::Collider* InputVolume() { return Volume(engine::GameObject::FindObjectOfType<TutorialInputTrigger>()); }
    static engine::Collider* LogoVolume() { return Volume(engine::GameObject::FindObjectOfType<TutorialLogoTrigger>()); }

    static std::string Prompt()
    {
        const HUDScreen* hud = HUDScreen::instance;
        return hud && hud->tutorialText ? hud->tutorialText->text() : std::string();
    }
    static bool LogoShown()
    {
        engine::Transform* logo = HUDScreen::instance ? HUDScreen::instance->transform()->Find("Logo") : nullptr;
        return logo && logo->gameObject()->activeSelf();
    }
    static bool Halted() { return TimeScaleController::instance && TimeScaleController::instance->halt; }
};

TEST_F(TutorialSessionTest, ANewPlayersFirstRunTeachesTapAndHoldAndRemembersIt)
{
    StartSession(20915, false);
    ASSERT_TRUE(StepUntil([] { return Run() && Run()->allowInput; }, 60 * 60));
    InputManager& in = *Run()->input();
    ASSERT_NE(InputVolume(), nullptr);
    ASSERT_NE(LogoVolume(), nullptr);
    EXPECT_TRUE(InputVolume()->enabled());
    EXPECT_TRUE(LogoVolume()->enabled());
    EXPECT_TRUE(in.blockJump && in.blockTurn) << "the rider rolls straight to the lesson";
    EXPECT_FALSE(Run()->playerHasControl());
    ASSERT_NE(HUDScreen::instance, nullptr);
    EXPECT_TRUE(HUDScreen::instance->isCinematicMode()) << "the bars stay on until the lesson";

    // The rider reaches the volume a little way into the start section.
    ASSERT_TRUE(StepUntil([] { return LessonStep() != Step::Idle; }, 60 * 10));
    EXPECT_FALSE(InputVolume()->enabled()) << "the volume fires once";
    EXPECT_FALSE(HUDScreen::instance->isCinematicMode()) << "the lesson ends the bars";
    Jump(false);

    // 1. The tap prompt with the game standing still (time eases to a halt
    // within half a second).
    Frames(40);
    const glm::vec3 at = RiderPosition();
    Frames(20);
    EXPECT_EQ(LessonStep(), Step::TapToJump);
    EXPECT_TRUE(Halted());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(RiderPosition(), at);
    EXPECT_EQ(Prompt(), Translation::Get(TutorialInputTrigger::TUTORIAL_TAP_TO_JUMP));
    EXPECT_FALSE(in.blockJump);
    EXPECT_TRUE(in.blockTurn);

    // 2-3. The tap, held a moment, still halted; let go and the rider jumps.
    Jump(true);
    ASSERT_TRUE(StepUntil([] { return LessonStep() == Step::HoldDuringTap; }, 5, false));
    Frames(10);
    EXPECT_EQ(LessonStep(), Step::HoldDuringTap);
    EXPECT_EQ(RiderPosition(), at);
    Jump(false);
    ASSERT_TRUE(StepUntil([] { return LessonStep() == Step::Jump; }, 5, false));
    const SkateController& board = *Run()->rider().controller;
    bool airborne = false;
    ASSERT_TRUE(StepUntil([&] {
        airborne = airborne || !board.isGrounded();
        return LessonStep() == Step::HoldToTrick;
    }, 60, false));
    EXPECT_TRUE(airborne) << "the override makes the rider jump";
    EXPECT_GT(RiderPosition().z, at.z);

    // 4. Hold to trick: the jump stays held for the rider (the override),
    // and only held time counts.
    EXPECT_EQ(Prompt(), Translation::Get(TutorialInputTrigger::TUTORIAL_HOLD_TO_TRICK));
    EXPECT_TRUE(in.jumpOverride);
    Jump(true);
    const glm::vec3 holding = RiderPosition();
    int heldFrames = 0;
    ASSERT_TRUE(StepUntil([&] {
        heldFrames += in.jump() ? 1 : 0;
        return LessonStep() == Step::ReleaseToStop;
    }, 60 * 5, false));
    EXPECT_GE(heldFrames, 60 * 2) << "2.5 s of holding, less a frame or two";
    EXPECT_GT(RiderPosition().z, holding.z);

    // 5. Release to stop: the game stands while the jump is still held and
    // runs on once it is let go; then the finish once the board is down.
    EXPECT_EQ(Prompt(), Translation::Get(TutorialInputTrigger::TUTORIAL_RELEASE_TO_STOP));
    EXPECT_TRUE(in.blockJump);
    Frames(40);
    const glm::vec3 held = RiderPosition();
    Frames(20);
    EXPECT_TRUE(Halted());
    EXPECT_EQ(RiderPosition(), held);
    EXPECT_EQ(LessonStep(), Step::ReleaseToStop);
    Jump(false);
    ASSERT_TRUE(StepUntil([] { return TutorialInputTrigger::lesson == nullptr; }, 60 * 20, false));
    EXPECT_GT(RiderPosition().z, held.z);
    EXPECT_FALSE(Halted());
    EXPECT_TRUE(board.isGrounded());
    EXPECT_TRUE(Run()->playerHasControl());
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay));
    EXPECT_EQ(Prompt(), "");

    // The title shot further on, then the rest of the run to its end.
    bool logo = false;
    PlayToHome([&logo] { logo = logo || LogoShown(); });
    EXPECT_TRUE(logo) << "the title logo was shown once the rider reached its volume";
    ASSERT_TRUE(GameData::Load());
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay)) << "the flag reached the disk";
}

// The scripted player (the headless game's) answers the prompts instead of
// waiting out the lesson's 15-second way-outs.
TEST_F(TutorialSessionTest, TheScriptedPlayerAnswersTheLesson)
{
    StartSession(20915, false);
    double started = -1.0, ended = -1.0;
    PlayToHome([&] {
        const double now = engine::Time::UnscaledTimeAsDouble();
        if (started < 0.0 && TutorialInputTrigger::lesson)
            started = now;
        if (started >= 0.0 && ended < 0.0 && !TutorialInputTrigger::lesson)
            ended = now;
    });
    ASSERT_GE(started, 0.0) << "the lesson ran";
    ASSERT_GE(ended, 0.0);
    EXPECT_LT(ended - started, 10.0) << "no step waited for its way out";
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay));
}

// A player who has seen the lesson, a watched run and a race against the
// last run's ghost: both volumes off, the HUD without its panel, the
// player's input not held for a lesson, and the flag as it was.
TEST_F(TutorialSessionTest, ASeenLessonAWatchedRunAndARaceNeverPlayIt)
{
    StartSession(20915, true);
    struct Case {
        const char* name;
        std::function<bool()> next; // the run to play (after the first)
        bool flagAfter;
    };
    const Case cases[] = {
        {"the lesson seen", nullptr, true},
        {"a watched run", [] { GameData::ClearFlag(GameData::GameFlag::ViewedHowToPlay); return RunReplay::WatchLastRun(); },
         false},
        {"a race against the ghost", [] { return RunReplay::RaceLastRun(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.next)
            ASSERT_TRUE(c.next());
        bool checked = false, lesson = false, volumeOn = false, panel = false;
        PlayToHome([&] {
            const RunStateMachine* run = Run();
            lesson = lesson || TutorialInputTrigger::lesson;
            if (InputVolume() && LogoVolume())
                volumeOn = volumeOn || InputVolume()->enabled() || LogoVolume()->enabled();
            if (HUDScreen::instance && HUDScreen::instance->gameObject()->activeInHierarchy() &&
                HUDScreen::instance->tutorialAnimatorObject)
                panel = panel || HUDScreen::instance->tutorialAnimatorObject->activeSelf();
            if (!checked && ((run->state() == LevelState::Play && run->allowInput) || run->state() == LevelState::Replay)) {
                checked = true;
                EXPECT_NE(InputVolume(), nullptr);
                EXPECT_FALSE(run->tutorialRun());
                if (run->state() == LevelState::Play) {
                    EXPECT_FALSE(run->input()->blockJump) << "jumping is the player's from the start";
                    EXPECT_FALSE(HUDScreen::instance && HUDScreen::instance->isCinematicMode());
                }
            }
        });
        EXPECT_TRUE(checked);
        EXPECT_FALSE(lesson);
        EXPECT_FALSE(volumeOn);
        EXPECT_FALSE(panel);
        EXPECT_EQ(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay), c.flagAfter);
    }
}

} // namespace
} // namespace korvan
