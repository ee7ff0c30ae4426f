#include <gtest/gtest.h>

#include "rider/InputManager.h"
#include "rider/TimeScaleController.h"
#include "screens/TutorialInputTrigger.h"
#include "ScreenTestSupport.h"

namespace {

using korvan::GameData;
using korvan::InputManager;
using korvan::TutorialInputTrigger;
using Step = TutorialInputTrigger::Step;

class Tutorial : public screenstest::ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        auto* rig = engine::GameObject::Create("rig");
        input = rig->AddComponent<InputManager>();
        time = rig->AddComponent<korvan::TimeScaleController>();
        TutorialInputTrigger::boardGrounded = [this] { return grounded; };
        auto* go = engine::GameObject::Create("lesson");
        go->SetActive(false);
        lesson = go->AddComponent<TutorialInputTrigger>();
        go->SetActive(true);
    }
    void TearDown() override
    {
        TutorialInputTrigger::boardGrounded = nullptr;
        ScreensFixture::TearDown();
    }
    // Frames of `seconds` real time with the jump held or not; the steps seen.
    void Run(float seconds, bool held)
    {
        const float dt = 0.05f;
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            input->SetDown(InputManager::InputKey::Jump, held);
            input->ReadInput();
            lesson->Advance(dt);
        }
    }

    InputManager* input = nullptr;
    korvan::TimeScaleController* time = nullptr;
    TutorialInputTrigger* lesson = nullptr;
    bool grounded = false;
};

TEST_F(Tutorial, UntouchedLessonLeavesByItsWayOuts)
{
    EXPECT_TRUE(input->blockJump) << "the rider rolls straight until the lesson";
    lesson->StartLesson();
    EXPECT_TRUE(time->halt);
    Run(14.9f, false);
    EXPECT_EQ(lesson->step, Step::TapToJump);
    Run(0.2f, false);
    EXPECT_EQ(lesson->step, Step::Jump) << "step 2 passes at once with the jump not held";
    EXPECT_TRUE(input->jumpOverride);
    EXPECT_FALSE(time->halt);
    Run(0.35f, false);
    EXPECT_EQ(lesson->step, Step::HoldToTrick);
    Run(14.9f, false);
    EXPECT_EQ(lesson->step, Step::HoldToTrick);
    EXPECT_TRUE(time->halt) << "time stands while the jump is not held";
    Run(0.2f, false);
    EXPECT_EQ(lesson->step, Step::ReleaseToStop);
    Run(2.05f, false);
    EXPECT_EQ(lesson->step, Step::Finish);
    Run(1.0f, false);
    EXPECT_EQ(lesson->step, Step::Finish) << "waits for the board to land";
    grounded = true;
    Run(0.05f, false);
    EXPECT_EQ(lesson->step, Step::Done);
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay));
    EXPECT_FALSE(input->blockJump);
    EXPECT_FALSE(input->blockTurn);
}

TEST_F(Tutorial, OnlyHeldTimeCountsTowardTheTrick)
{
    lesson->StartLesson();
    Run(0.1f, true); // tap
    Run(0.1f, false); // released: jump
    Run(0.35f, false);
    ASSERT_EQ(lesson->step, Step::HoldToTrick);
    Run(1.5f, true);
    Run(3.0f, false); // released time does not count
    EXPECT_EQ(lesson->step, Step::HoldToTrick);
    Run(1.05f, true);
    EXPECT_EQ(lesson->step, Step::ReleaseToStop);
    EXPECT_TRUE(input->blockJump);
    Run(1.0f, false);
    Run(2.0f, true); // held time does not count toward the release
    EXPECT_EQ(lesson->step, Step::ReleaseToStop);
    EXPECT_TRUE(time->halt);
    Run(1.05f, false);
    EXPECT_EQ(lesson->step, Step::Finish);
}

TEST_F(Tutorial, SeenLessonSwitchesItsVolumeOff)
{
    GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay);
    input->blockJump = false;
    lesson->gameObject()->SetActive(false);
    lesson->gameObject()->SetActive(true);
    EXPECT_FALSE(input->blockJump);
}

} // namespace
