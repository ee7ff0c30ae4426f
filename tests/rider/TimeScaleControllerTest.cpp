/*
 * Tests the component that sets the game's time scale frame by frame, together with the buttons
 * that drive it and the audio pitch that follows it. A call to owner->Step(d) stands for one frame
 * of d real seconds, which gives exact control over ramps and effects. A timed effect passes
 * through Enter, On, Exit and Off, and a higher-ranking state such as pause holds it where it is.
 * The time scale, the button events and the run hooks are static, so SetUp and TearDown have to
 * put them back between tests.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "rider/TimeControlButton.h"
#include "rider/TimeScaleController.h"
#include "rider/TimeScalePitch.h"

using korvan::TimeScaleController;
using State = korvan::TimeScaleController::InOutState;
using engine::Time;

namespace {

constexpr float D = 1.0f / 60.0f;
// A frame length whose ramp steps (1/32 per frame) add up exactly.
constexpr float EXACT = 1.0f / 64.0f;

class TimeScaleControllerTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        owner = engine::GameObject::Create("Time")->AddComponent<TimeScaleController>();
        // Driven by hand: one Step(d) is one frame of d real seconds.
        owner->SetEnabled(false);
        // The owner has to end up enabled, because it hears the button events only while it is
        // enabled.
        owner->SetEnabled(true);
        Time::SetTimeScale(1.0f);
    }
    void TearDown() override
    {
        // The hooks are static and hold lambdas that refer to a test's local variables. They are
        // cleared before the engine shuts down, so nothing can call them after those variables are
        // gone.
        TimeScaleController::bindRunEvents.Clear();
        TimeScaleController::runScreenshotMode.Clear();
        EngineFixture::TearDown();
        Time::SetTimeScale(1.0f);
    }
    void Frames(int n, float d = D)
    {
        for (int i = 0; i < n; ++i)
            owner->Step(d);
    }

    TimeScaleController* owner = nullptr;
};

// Each frame the first of photo mode, pause, halt, a timed effect and the
// button ramp that applies decides the scale.
TEST_F(TimeScaleControllerTest, PriorityOfTheFrameStep)
{
    struct Case {
        const char* name;
        bool photo, slow, paused, halt, effect, fast;
        float start, expected;
    };
    // A frame is 1/60 s and the ramps move by 2 per second, so a ramp row changes by 1/30. In the
    // effect row the scale drops by 0.75 in 0.25 s, or 15 frames, which is 0.05 for the frame and
    // gives 0.95.
    const Case cases[] = {
        {"photo mode freezes", true, false, true, true, true, true, 1.0f, 0.0f},
        {"photo mode creeps with slow held", true, true, true, true, true, false, 0.0f, 1.0f / 30.0f},
        {"pause beats halt", false, false, true, true, true, true, 1.0f, 0.0f},
        {"halt beats an effect", false, false, false, true, true, true, 1.0f, 1.0f - 1.0f / 30.0f},
        {"an effect beats the buttons", false, false, false, false, true, true, 1.0f, 1.0f - 0.75f / 15.0f},
        {"fast button ramp", false, false, false, false, false, true, 1.0f, 1.0f + 1.0f / 30.0f},
        {"slow button ramp", false, true, false, false, false, false, 1.0f, 1.0f - 1.0f / 30.0f},
        {"at rest", false, false, false, false, false, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the effect of the previous row, which would otherwise outrank the buttons in the
        // rows after it.
        owner->ResetInOut();
        owner->screenshotMode = c.photo;
        // The flags are written directly. A real button press would cancel the effect, and the
        // rows that combine the two could not be set up.
        owner->slowDown = c.slow;
        owner->speedUp = c.fast;
        owner->paused = c.paused;
        owner->halt = c.halt;
        owner->haltSpeed = 0.0f;
        if (c.effect)
            owner->SetTimescale(0.25f, 1.5f);
        // Set last, just before the frame, so that the result of the previous row is not the
        // starting point of this one.
        Time::SetTimeScale(c.start);
        owner->Step(D);
        EXPECT_NEAR(Time::TimeScale(), c.expected, 1e-5f);
    }
}

TEST_F(TimeScaleControllerTest, CrashSlowMotionEasesHoldsAndReturns)
{
    // 0.3 s in from 1 to 0.25, 0.4 s held, 0.3 s back out: one second.
    owner->SetTimescale(0.3f, 1.0f);
    EXPECT_EQ(owner->inOutState, State::Enter);
    // The hold is what the total leaves after both changes: 1.0 − 2 × 0.3 = 0.4 s.
    EXPECT_NEAR(owner->effectDuration, 0.4f, 1e-6f);
    Frames(9); // 0.15 s: half way in
    EXPECT_NEAR(Time::TimeScale(), 0.625f, 1e-4f);
    Frames(9);
    EXPECT_NEAR(Time::TimeScale(), 0.25f, 1e-4f);
    // The change takes 18 frames. Two more make sure that rounding in the summed frame times
    // cannot leave the state at Enter.
    Frames(2);
    EXPECT_EQ(owner->inOutState, State::On);
    // The hold lasts 24 frames, so these 20 stay inside it and the scale must not move at all.
    Frames(20);
    EXPECT_EQ(Time::TimeScale(), 0.25f);
    Frames(10);
    EXPECT_EQ(owner->inOutState, State::Exit);
    EXPECT_GT(Time::TimeScale(), 0.25f);
    Frames(20);
    EXPECT_EQ(owner->inOutState, State::Off);
    EXPECT_NEAR(Time::TimeScale(), 1.0f, 1e-4f);
    EXPECT_FALSE(owner->customScale.has_value());
}

TEST_F(TimeScaleControllerTest, PauseFreezesAnEffectThatResumesAfterwards)
{
    owner->SetTimescale(0.3f, 1.0f, 0.5f);
    // Half a second lies between the end of the way in at 0.3 s and the start of the way out at
    // 0.7 s.
    Frames(30); // held at the custom scale
    ASSERT_EQ(Time::TimeScale(), 0.5f);
    const float at = owner->timeCurrent;
    owner->Pause();
    // A hundred frames are longer than the whole effect, so it would have ended if its clock had
    // kept running.
    Frames(100);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_EQ(owner->timeCurrent, at) << "the effect's clock stands still";
    owner->UnPause();
    EXPECT_EQ(Time::TimeScale(), 0.5f) << "the saved scale comes back";
    Frames(1);
    EXPECT_EQ(owner->inOutState, State::On);
    Frames(60);
    EXPECT_EQ(owner->inOutState, State::Off);
}

TEST_F(TimeScaleControllerTest, TotalShorterThanBothChangesSkipsTheHold)
{
    owner->SetTimescale(0.25f, 0.3f);
    // Here 0.3 − 2 × 0.25 = −0.2 s. The negative hold is allowed and shows as a single frame in On
    // before the way out begins.
    ASSERT_LT(owner->effectDuration, 0.0f);
    while (owner->inOutState == State::Enter)
        owner->Step(D);
    ASSERT_EQ(owner->inOutState, State::On);
    owner->Step(D);
    EXPECT_EQ(owner->inOutState, State::Exit);
}

TEST_F(TimeScaleControllerTest, ButtonsRampAndCancelEffects)
{
    owner->SetTimescale(0.3f, 1.0f);
    korvan::TimeControlButton::onFastButtonDown.Invoke();
    EXPECT_EQ(owner->inOutState, State::Off) << "a held button cancels the effect";
    // Each frame adds 2 × 1/64 = 1/32, a value floats hold exactly, so 32 frames land on 2 and can
    // be compared without a tolerance.
    Frames(32, EXACT);
    EXPECT_EQ(Time::TimeScale(), 2.0f);
    korvan::TimeControlButton::onFastButtonUp.Invoke();
    Frames(31, EXACT);
    EXPECT_GT(Time::TimeScale(), 1.0f);
    Frames(1, EXACT);
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "back on exactly 1 within 0.5 s";
    // Further frames show that the ramp stops at 1 and does not swing past it.
    Frames(5, EXACT);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleControllerTest, PhotoModeCreepsWithSlowHeld)
{
    bool runPhoto = false;
    TimeScaleController::runScreenshotMode.Set([&] { return runPhoto; });
    runPhoto = true;
    // The owner asks runScreenshotMode when this is called, so the flag has to change before the
    // call, on entry and on exit.
    owner->SetScreenShotState();
    EXPECT_TRUE(owner->screenshotMode);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    owner->SlowButtonDown();
    Frames(60);
    EXPECT_GT(Time::TimeScale(), 0.25f);
    // From 0 the scale climbs by 1/30 per frame and stops after passing 0.25, which is 8 frames
    // and about 0.267. Hence the limit of one ramp step above 0.25.
    EXPECT_LT(Time::TimeScale(), 0.25f + 1.0f / 30.0f + 1e-6f);
    owner->SlowButtonUp();
    owner->Step(D);
    // Letting go stops time within one frame; there is no ramp down as there is outside photo
    // mode.
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    runPhoto = false;
    owner->SetScreenShotState();
    EXPECT_FALSE(owner->paused);
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the scale saved on entry";
}

TEST_F(TimeScaleControllerTest, HaltFallsToItsSpeedAndStays)
{
    owner->halt = true;
    Frames(31, EXACT);
    EXPECT_GT(Time::TimeScale(), 0.0f);
    Frames(1, EXACT);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "from 1 to 0 within 0.5 s";
    Frames(30, EXACT);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    owner->halt = false;
    // Once the flag is cleared, the same ramp that follows a button release brings the scale back
    // to 1.
    Frames(32, EXACT);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleControllerTest, WiringFollowsEnableAndDisableLeavesScaleOne)
{
    int binds = 0, unbinds = 0;
    // Set after SetUp has already enabled the owner, so the counters cover just the changes made
    // in this test.
    TimeScaleController::bindRunEvents.Set([&](TimeScaleController& o, bool subscribe) {
        EXPECT_EQ(&o, owner);
        (subscribe ? binds : unbinds)++;
    });
    owner->SetEnabled(false);
    EXPECT_EQ(unbinds, 1);
    owner->SetEnabled(true);
    EXPECT_EQ(binds, 1);
    Time::SetTimeScale(0.3f);
    owner->SetEnabled(false);
    // Disabling puts the scale back at once, since no further frame would ramp it up and the game
    // would stay slow.
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    korvan::TimeControlButton::onSlowButtonDown.Invoke();
    EXPECT_FALSE(owner->slowDown) << "a disabled owner no longer listens";
}

TEST_F(TimeScaleControllerTest, ButtonRaisesItsEventsAndReleasesWhenDisabled)
{
    auto* button = engine::GameObject::Create("Slow")->AddComponent<korvan::TimeControlButton>();
    button->OnPointerDown();
    EXPECT_TRUE(owner->slowDown);
    EXPECT_TRUE(button->buttonDown);
    // Disabling a held button counts as letting go. Otherwise the owner would keep slowing time
    // with no release to end it.
    button->SetEnabled(false);
    EXPECT_FALSE(owner->slowDown);
    EXPECT_FALSE(button->buttonDown);
    button->SetEnabled(true);
    button->direction = korvan::TimeControlButton::Direction::Fast;
    button->OnPointerDown();
    EXPECT_TRUE(owner->speedUp);
    button->OnPointerUp();
    EXPECT_FALSE(owner->speedUp);
}

TEST_F(TimeScaleControllerTest, PitchFollowsTheScale)
{
    engine::GameObject* go = engine::GameObject::Create("Music");
    auto* source = go->AddComponent<engine::AudioSource>();
    // The pitch must be set before TimeScalePitch is added, because that component records the
    // source's pitch as its base at that point.
    source->SetPitch(1.2f);
    auto* pitch = go->AddComponent<korvan::TimeScalePitch>();
    EXPECT_FLOAT_EQ(pitch->startPitch, 1.2f);
    // Disabling sets the scale to 1, so it has to come before the 0.5. An enabled owner would also
    // ramp the scale back towards 1 during the step.
    owner->SetEnabled(false);
    Time::SetTimeScale(0.5f);
    Step();
    // The recorded base times the scale: 1.2 × 0.5 = 0.6.
    EXPECT_FLOAT_EQ(source->pitch(), 0.6f);
}

} // namespace
