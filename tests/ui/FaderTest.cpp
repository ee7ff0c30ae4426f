/*
 * Checks full-screen fades with their sound, the flash, the one-shot image fade, the tweened
 * UIFader and the animatic that leads back to the start scene. Tests start an effect, advance the
 * engine by a known number of frames, normally a sixtieth of a second long, and compare alpha,
 * volume and callbacks with the frame count. Listener volume, the skip flag, the session tally and
 * the input source are shared static state, so tests set or restore them around their own use.
 */
#include <gtest/gtest.h>

#include "core/AudioManager.h"
#include "engine/EngineTestSupport.h"
#include "engine/audio/AudioListener.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "ui/Fader.h"
#include "ui/FadeImageOverTime.h"
#include "ui/UIFlash.h"

namespace {

using korvan::Fader;

class FaderTest : public enginetest::EngineFixture {
protected:
    // Also fills the image member, which Level() reads, so it has to run before the first Level()
    // call. The image is added ahead of the Fader that works on it.
    Fader* MakeFader()
    {
        auto* go = engine::GameObject::Create("fader");
        go->AddComponent<engine::RectTransform>();
        image = go->AddComponent<engine::Image>();
        return go->AddComponent<Fader>();
    }
    // Optional on purpose: without an AudioManager a fade leaves the listener's volume alone, and
    // one test relies on that.
    void WithAudio() { engine::GameObject::Create("audio")->AddComponent<korvan::AudioManager>(); }
    void TearDown() override
    {
        // The volume is static and would carry over into the next test.
        engine::AudioListener::SetVolume(1.0f);
        EngineFixture::TearDown();
    }
    float Level() const { return image->color().a; }

    engine::Image* image = nullptr;
};

TEST_F(FaderTest, FadeOutStepsAtOnceReachesBlackAndCallsBackFourFramesLater)
{
    WithAudio();
    Fader* fader = MakeFader();
    EXPECT_FALSE(image->enabled());
    Step();
    int done = 0;
    fader->FadeOut(0.2f, true, [&] { ++done; });
    // 0.2 s is 12 frames of 1/60 s, so one step is worth 1/12.
    EXPECT_NEAR(Level(), 1.0f / 12.0f, 1e-4f); // the first step, in the frame of the call
    EXPECT_NEAR(engine::AudioListener::volume(), 1.0f - Level(), 1e-5f);
    int frames = 0;
    while (Level() < 1.0f && frames < 30) {
        Step();
        ++frames;
    }
    // One of the twelve steps was taken inside FadeOut, so eleven remain. A twelfth is allowed
    // because rounding may leave the level just short of 1.
    EXPECT_GE(frames, 11);
    EXPECT_LE(frames, 12);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
    // Three frames after full black the callback is still pending; the fourth runs it.
    Step(3);
    EXPECT_EQ(done, 0);
    Step();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fader->fadeInProgress);
    // Black and silent until something brings them back.
    Step(10);
    EXPECT_TRUE(image->enabled());
    EXPECT_EQ(Level(), 1.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
}

TEST_F(FaderTest, FadeInHoldsBlackThreeFramesAndRestoresTheVolume)
{
    WithAudio();
    Fader* fader = MakeFader();
    Step();
    // Starts from silence, as a fade-out leaves it, so that the restored volume can be seen.
    engine::AudioListener::SetVolume(0.0f);
    int done = 0;
    fader->FadeIn(0.1f, true, [&] { ++done; });
    EXPECT_EQ(Level(), 1.0f);
    Step(2);
    EXPECT_EQ(Level(), 1.0f); // held
    // The third frame is the first one to lighten the image.
    Step(1);
    EXPECT_LT(Level(), 1.0f);
    // The fade itself needs six frames; the rest is margin. Unlike a fade-out, it ends with the
    // image disabled.
    Step(10);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(image->enabled());
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
}

TEST_F(FaderTest, AtTenFramesASecondEachStepAdvancesAThirtiethOnly)
{
    engine::Engine::Options options;
    // Frames are now 0.1 s long, but a step counts at most 1/30 s of that. 0.2 s therefore takes
    // six steps, where the full frame time would finish in two.
    options.steppedDeltaTime = 0.1f;
    engine::Engine::Init(options);
    Fader* fader = MakeFader();
    Step();
    fader->FadeOut(0.2f, false, nullptr);
    // Starts at one because FadeOut has already taken the first step.
    int steps = 1;
    while (Level() < 1.0f && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(steps, 6);
}

TEST_F(FaderTest, AbortSnapsToTheEndAndNoAudioManagerLeavesTheVolume)
{
    // No AudioManager is created here, so the volume must stay at 0.7 although the fade asks for
    // sound.
    Fader* fader = MakeFader();
    Step();
    engine::AudioListener::SetVolume(0.7f);
    int done = 0;
    fader->FadeOut(1.0f, true, [&] { ++done; });
    Step(3);
    // Only about 4/60 of the fade has run. The abort jumps to full black and runs the callback
    // within the call, without the usual wait.
    fader->AbortFadeInProgress();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Level(), 1.0f);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.7f);
    fader->AbortFadeInProgress(); // nothing running: nothing happens
    EXPECT_EQ(done, 1);

    // A new fade aborts the running one, which completes it at once.
    int first = 0, second = 0;
    fader->FadeIn(1.0f, false, [&] { ++first; });
    // Starting this fade runs the first one's callback before the call returns.
    fader->FadeOut(0.0f, false, [&] { ++second; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Level(), 1.0f); // a zero-length fade ends in its first step
    // Even a zero-length fade delays its callback, and five frames cover the wait.
    Step(5);
    EXPECT_EQ(second, 1);
}

TEST_F(FaderTest, FlashRestartsAndImageFadeRunsOnce)
{
    auto* go = engine::GameObject::Create("flash");
    go->AddComponent<engine::RectTransform>();
    auto* flash = go->AddComponent<korvan::UIFlash>();
    flash->image = go->AddComponent<engine::Image>();
    flash->group = go->AddComponent<engine::CanvasGroup>();
    flash->time = 0.5f;
    flash->curve = engine::AnimationCurve::Linear(0, 1, 1, 0);
    flash->Flash(engine::Color::Red());
    Step(15);
    // 15 of 30 frames put the falling curve at 0.5, which the flash scales by 0.75 to give 0.375.
    EXPECT_NEAR(flash->group->alpha(), 0.5f * 0.75f, 1e-3f);
    flash->Flash(engine::Color::Blue());
    Step(1);
    // One frame into the new flash the curve is at 29/30, so the second call began again instead
    // of carrying on from the middle.
    EXPECT_NEAR(flash->group->alpha(), (1.0f - 1.0f / 30.0f) * 0.75f, 1e-3f);
    EXPECT_EQ(flash->image->color(), engine::Color::Blue());
    Step(40);
    EXPECT_EQ(flash->group->alpha(), 0.0f);

    auto* fadeObject = engine::GameObject::Create("fade");
    fadeObject->AddComponent<engine::RectTransform>();
    auto* img = fadeObject->AddComponent<engine::Image>();
    auto* fade = fadeObject->AddComponent<korvan::FadeImageOverTime>();
    fade->startColor = engine::Color::Black();
    fade->endColor = engine::Color::White();
    fade->duration = 0.5f;
    // The fade lasts 30 frames, so 16 frames land near the middle; the bounds leave room for the
    // starting frame.
    Step(16);
    EXPECT_GT(img->color().r, 0.4f);
    EXPECT_LT(img->color().r, 0.6f);
    Step(30);
    EXPECT_TRUE(fade->fadeComplete);
    EXPECT_FALSE(fade->enabled());
    // Red lies off the path from black to white, so a write by the fade would show.
    img->SetColor(engine::Color::Red());
    fade->SetEnabled(true); // re-enabled: the colour change does not restart
    Step(2);
    EXPECT_EQ(img->color(), engine::Color::Red());
}

} // namespace

#include "engine/scene/NullInput.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "core/GameManager.h"
#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "ui/AnimaticSequence.h"
#include "ui/TweenGroupAlpha.h"
#include "ui/TweenSet.h"
#include "ui/UIFader.h"

namespace {

class UIFaderTest : public enginetest::EngineFixture {};

TEST_F(UIFaderTest, FadeOutInCoversRunsTheWorkThenClears)
{
    auto* go = engine::GameObject::Create("uifader");
    // Inactive until everything is configured, so that the components wake with their final
    // settings and the fader can take its default colour from the image.
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>();
    auto* image = go->AddComponent<engine::Image>();
    image->SetColor(engine::Color(0, 0, 0, 1));
    auto* group = go->AddComponent<engine::CanvasGroup>();
    auto* alpha = go->AddComponent<korvan::TweenGroupAlpha>();
    alpha->from = 0;
    alpha->to = 1;
    alpha->duration = 0.1f;
    // The tween must wait for the fader to start it.
    alpha->playOnAwake = false;
    auto* set = go->AddComponent<korvan::TweenSet>();
    set->tweens.emplace_back(go);
    auto* fader = go->AddComponent<korvan::UIFader>();
    go->SetActive(true);
    EXPECT_EQ(fader->defaultColour(), engine::Color(0, 0, 0, 1));

    std::vector<std::string> log;
    std::function<void()> resume;
    // The work receives a function that starts the fade-in. Storing it instead of calling it shows
    // that the screen stays covered in the meantime.
    fader->FadeOutIn([&](std::function<void()> fadeIn) {
        log.push_back("covered"); // the set's stop comes just before its end value
        resume = std::move(fadeIn);
    }, [&] { log.push_back("clear"); }, engine::Color(1, 1, 1, 1));
    EXPECT_EQ(image->color(), engine::Color(1, 1, 1, 1));
    // Each direction takes 0.1 s, or six frames, so ten are enough.
    Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"covered"}));
    Step(10); // stays covered until the work calls back
    EXPECT_NEAR(group->alpha(), 1.0f, 1e-5f);
    resume();
    Step(10);
    EXPECT_EQ(log, (std::vector<std::string>{"covered", "clear"}));
    EXPECT_NEAR(group->alpha(), 0.0f, 1e-5f);
}

TEST_F(UIFaderTest, AnimaticReturnsToTheStartSceneAfterItsTimeOrAKey)
{
    // The animatic returns to this scene, so it must be registered before the time runs out.
    engine::SceneManager::RegisterScene(0, "Splash");
    korvan::GameManager::bSkipToGame = false;
    korvan::SessionTally::Clear();
    auto* first = engine::GameObject::Create("animatic")->AddComponent<korvan::AnimaticSequence>();
    Step(170); // 2.8 s
    EXPECT_FALSE(korvan::GameManager::bSkipToGame);
    // A paused game holds the animatic's clock.
    engine::Time::SetTimeScale(0.0f);
    Step(120);
    EXPECT_FALSE(korvan::GameManager::bSkipToGame);
    EXPECT_FALSE(first->done());
    engine::Time::SetTimeScale(1.0f);
    // 190 running frames make about 3.17 s, enough to finish. The 120 paused ones would have
    // brought the clock to 4.8 s had they counted.
    Step(20);
    EXPECT_TRUE(korvan::GameManager::bSkipToGame);
    EXPECT_EQ(engine::SceneManager::ActiveScene().name(), "Splash");
    // Running out of time is not counted as a skip; the key press further down is.
    EXPECT_EQ(korvan::SessionTally::Count("animatic.skipped"), 0);

    korvan::GameManager::bSkipToGame = false;
    engine::NullInput input;
    engine::Engine::SetInput(&input);
    engine::GameObject::Create("animatic")->AddComponent<korvan::AnimaticSequence>();
    // Without a key the new animatic keeps playing.
    Step(2);
    EXPECT_FALSE(korvan::GameManager::bSkipToGame);
    input.SetKey(engine::KeyCode::Space, true);
    Step(2);
    EXPECT_TRUE(korvan::GameManager::bSkipToGame);
    EXPECT_EQ(korvan::SessionTally::Count("animatic.skipped"), 1);
    // The input is a local object, so the engine must drop its pointer before the test returns.
    engine::Engine::SetInput(nullptr);
    korvan::GameManager::bSkipToGame = false;
}

} // namespace
