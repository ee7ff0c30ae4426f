/*
 * Plays the jump lesson, the logo shot and the prompt colouring without a course or a rider. The
 * fixture puts the input and time controllers on one object and the lesson on another; Run then
 * feeds key states and time steps to the lesson, and the tests watch its step, the input blocks
 * and the halted time. LogoShot adds a trigger volume on top and records when the camera hooks are
 * called. The flag ViewedHowToPlay links the parts: the finished lesson sets it, and once it is
 * set neither the lesson nor the logo arms itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "course/KorvanThemeInfo.h"
#include "engine/base/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "rider/InputManager.h"
#include "rider/TimeScaleController.h"
#include "screens/TutorialColorSwapper.h"
#include "screens/TutorialInputTrigger.h"
#include "screens/TutorialLogoTrigger.h"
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
        // The lesson asks this hook whether the board has landed, so a test decides the moment of
        // landing by setting the member.
        TutorialInputTrigger::boardGrounded = [this] { return grounded; };
        auto* go = engine::GameObject::Create("lesson");
        go->SetActive(false);
        lesson = go->AddComponent<TutorialInputTrigger>();
        go->SetActive(true);
    }
    void TearDown() override
    {
        // The hook captures the fixture, which is destroyed after each test.
        TutorialInputTrigger::boardGrounded = nullptr;
        ScreensFixture::TearDown();
    }
    // Frames of `seconds` real time with the jump held or not; the steps seen.
    void Run(float seconds, bool held)
    {
        const float dt = 0.05f;
        // The small margin absorbs float rounding: 0.1 s gives exactly two frames of 0.05 s, not a
        // third.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
            // Order matters: the key state is set, then read, and only then does the lesson
            // advance, so it acts on the input of the same frame.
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

// Nobody touches the jump here, so the lesson moves on by its time limits alone. Each wait is
// checked from both sides: still in the step after 14.9 s, out of it after 15.1 s. The same limit
// applies to the tap and to the hold, so a player who does nothing is not stuck with time halted.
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
    // Not holding is just what this step asks for, so it ends after about two seconds rather than
    // by a time limit.
    Run(2.05f, false);
    EXPECT_EQ(lesson->step, Step::Finish);
    Run(1.0f, false);
    EXPECT_EQ(lesson->step, Step::Finish) << "waits for the board to land";
    grounded = true;
    Run(0.05f, false);
    EXPECT_EQ(lesson->step, Step::Done);
    // The end of the lesson must both record that it was seen and give jump and turn back; a block
    // left on would leave the rider without that control.
    EXPECT_TRUE(GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay));
    EXPECT_FALSE(input->blockJump);
    EXPECT_FALSE(input->blockTurn);
}

// Held and released time are counted apart. For the trick, 1.5 s held plus 1.05 s held is enough,
// though the 3 s released in between would have finished it much earlier had they counted. The
// release works the other way round: 1.0 s plus 1.05 s released, with 2 s held ignored.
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
    // The fixture activated the lesson before the flag was set, which left the jump blocked.
    // Clearing the block by hand shows whether the second activation sets it again.
    input->blockJump = false;
    lesson->gameObject()->SetActive(false);
    lesson->gameObject()->SetActive(true);
    EXPECT_FALSE(input->blockJump);
}

} // namespace

namespace {

// Extends the lesson fixture with the logo's trigger volume. The two camera hooks store what they
// were given and the unscaled time of the call, because slow motion would distort a measurement in
// game time.
class LogoShot : public Tutorial {
protected:
    void SetUp() override
    {
        Tutorial::SetUp();
        korvan::TutorialLogoTrigger::setCameraTargetOffset.Set([this](const glm::vec3& o) {
            offsets.push_back(o);
            offsetAt = engine::Time::UnscaledTime();
        });
        korvan::TutorialLogoTrigger::clearCameraTargetOffset.Set([this](float seconds, const engine::AnimationCurve&) {
            clearSeconds = seconds;
            clearedAt = engine::Time::UnscaledTime();
        });
        auto* go = engine::GameObject::Create("logo");
        go->SetActive(false);
        // The collider is added before the logo component, and both before activation, since the
        // logo switches this volume on or off when it wakes.
        volume = go->AddComponent<engine::BoxCollider>();
        volume->SetTrigger(true);
        logo = go->AddComponent<korvan::TutorialLogoTrigger>();
        go->SetActive(true);
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, as both lambdas write into this fixture's
        // members.
        korvan::TutorialLogoTrigger::setCameraTargetOffset.Set(nullptr);
        korvan::TutorialLogoTrigger::clearCameraTargetOffset.Set(nullptr);
        Tutorial::TearDown();
    }
    engine::BoxCollider* volume = nullptr;
    korvan::TutorialLogoTrigger* logo = nullptr;
    std::vector<glm::vec3> offsets;
    // The value -1 means that the hook has not been called yet.
    float offsetAt = -1.0f, clearedAt = -1.0f, clearSeconds = -1.0f;
};

TEST_F(LogoShot, SlowsTimeThenHoldsTheCameraOffsetForThreeSecondsOfGameTime)
{
    ASSERT_TRUE(volume->enabled()) << "a run with the lesson to come arms the logo";
    const float start = engine::Time::UnscaledTime();
    // Called directly, so no body has to be moved through the volume by the physics.
    logo->OnTriggerEnter(*volume);
    EXPECT_FALSE(volume->enabled()) << "the volume fires once";
    Step(30);
    EXPECT_NEAR(engine::Time::TimeScale(), korvan::TutorialLogoTrigger::SLOW_SCALE, 0.05f) << "slow motion";
    EXPECT_TRUE(offsets.empty());
    // By frame 100 the wait is over and the offset has been sent once. The wait is compared with
    // unscaled time, so the slow motion does not stretch it.
    Step(70);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0], glm::vec3(-2.0f, -0.75f, 0.0f));
    EXPECT_NEAR(offsetAt - start, korvan::TutorialLogoTrigger::CAMERA_WAIT, 0.05f);
    Step(60 * 4);
    EXPECT_EQ(clearSeconds, korvan::TutorialLogoTrigger::CLEAR_SECONDS);
    // The slow motion is over by then: three seconds of game time are three of real time.
    EXPECT_NEAR(clearedAt - offsetAt, 3.0f, 0.05f);
    // The offset is still the single one sent at the start: it is set once and then held, not sent
    // again each frame.
    EXPECT_EQ(offsets.size(), 1u);
}

TEST_F(LogoShot, SeenLessonOrAReplayLeavesTheVolumeOff)
{
    // The decision is made on activation, so the object is switched off, the flag changed, and the
    // object switched on again.
    logo->gameObject()->SetActive(false);
    GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay);
    logo->gameObject()->SetActive(true);
    EXPECT_FALSE(volume->enabled());
    // With the flag cleared, only the running replay can keep the volume off.
    GameData::SetFlag(GameData::GameFlag::ViewedHowToPlay, false);
    TutorialInputTrigger::replayActive = [] { return true; };
    logo->gameObject()->SetActive(false);
    // Switched on by hand, because it was still off from the first half and the last check would
    // pass without the replay being looked at.
    volume->SetEnabled(true);
    logo->gameObject()->SetActive(true);
    TutorialInputTrigger::replayActive = nullptr;
    EXPECT_FALSE(volume->enabled());
}

TEST_F(Tutorial, ColourSwapperTintsTextAndImageWithTheThemesColour)
{
    korvan::ThemeInfo::SetTheme(korvan::KorvanThemeInfo::LA);
    const engine::Color keep(0.1f, 0.2f, 0.3f, 1.0f);
    // An empty `expected` means that the index must leave the original colour alone, as 0 and 4
    // do.
    struct Case {
        int index;
        std::optional<engine::Color> expected;
    } cases[] = {{2, engine::Color(0x39 / 255.0f, 0xD1 / 255.0f, 0xC4 / 255.0f, 1)}, {0, std::nullopt}, {4, std::nullopt}};
    for (const Case& c : cases) {
        auto* go = engine::GameObject::Create("prompt");
        // The index is set while the object is inactive, so the swapper never wakes with another
        // one.
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        auto* text = go->AddComponent<engine::Text>();
        text->SetColor(keep);
        go->AddComponent<korvan::TutorialColorSwapper>()->colorIndex = c.index;
        auto* pictureObject = engine::GameObject::Create("picture", go->transform());
        pictureObject->AddComponent<engine::RectTransform>();
        auto* image = pictureObject->AddComponent<engine::Image>();
        image->SetColor(keep);
        pictureObject->AddComponent<korvan::TutorialColorSwapper>()->colorIndex = c.index;
        go->SetActive(true);
        Step();
        const engine::Color want = c.expected.value_or(keep);
        for (engine::Color got : {text->color(), image->color()}) {
            EXPECT_NEAR(got.r, want.r, 1e-3f) << c.index;
            EXPECT_NEAR(got.g, want.g, 1e-3f) << c.index;
            EXPECT_NEAR(got.b, want.b, 1e-3f) << c.index;
        }
    }
}

} // namespace
