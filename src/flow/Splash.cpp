#include "flow/Splash.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "core/Global.h"
#include "core/Layers.h"
#include "core/SessionTally.h"
#include "flow/BridgeScene.h"
#include "flow/GameScenes.h"
#include "flow/KorvanGlobal.h"
#include "flow/SkyboxRenderer.h"
#include "shop/PrizeWheelSpin.h"
#include "course/CourseComponents.h"
#include "course/WorldBuilder.h"
#include "engine/animation/Animator.h"
#include "ui/AE_PlaySound.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "online/AgeEntry.h"
#include "online/DeepLinks.h"
#include "online/ZindleCrashReports.h"
#include "world/WorldComponents.h"

namespace korvan {

void Splash::Awake()
{
    sound_ = gameObject()->GetComponentInChildren<engine::AudioSource>(true);
    animator_ = gameObject()->GetComponent<engine::Animator>();
    // The age popup lives in this scene, hidden until the gate asks.
    AgeEntry::CreatePopup(transform());
}

void Splash::AddAnimation(engine::GameObject& splash)
{
    engine::GameObject::Create("Logo", splash.transform());
    std::string error;
    auto controller = engine::AnimatorController::Load(CONTROLLER, &error);
    if (!controller) {
        engine::Log::Error("splash: " + error);
        return;
    }
    splash.AddComponent<engine::Animator>()->SetController(controller);
    // The logo's rise starts with a woosh (the clip's "PlaySound").
    splash.AddComponent<AE_PlaySound>()->sound = SoundType::UI_WooshIn;
}

void Splash::Start()
{
    if (sound_ && Global::HasResourceRoot())
        if (std::string error; auto clip = engine::AudioClip::Load(Global::ResourcePrefix() + SPLASH_AUDIO, &error))
            sound_->SetClip(clip);
    if (animator_)
        animator_->SetEnabled(false);
    StartTask(LoadScene());
    StartTask(LoadingBar());
    StartTask(WarmUpRenderer());
}

engine::Task Splash::WarmUpRenderer()
{
    // One step a frame, so that no splash frame builds them all.
    while (engine::Engine::renderer().WarmUp())
        co_await engine::NextFrame();
    warmedUp_ = true;
}

void Splash::StartAnimation()
{
    if (animationStarted_)
        return;
    animationStarted_ = true;
    if (animator_) {
        if (!animator_->enabled()) {
            animator_->SetEnabled(true);
            animator_->SetTrigger(START_TRIGGER);
        }
        return;
    }
    StartTask(Animate());
}

engine::Task Splash::Animate()
{
    co_await engine::WaitSeconds(animationLength);
    LoadNextScene();
}

int Splash::NextScene()
{
    if (!GameManager::bSkipToGame)
        return nextScene;
    GameManager::bSkipToGame = false;
    // A game opened through a link goes to the front end, which handles it.
    if (DeepLinks::HasPendingDeeplink()) {
        SessionTally::Add("skip-to-game.held-for-link");
        return nextScene;
    }
    // After the start animatic: straight into a run, through the bridge as
    // the front screen's Play goes.
    SessionTally::Add("skip-to-game");
    BridgeScene::nextScene = GameScenes::LEVEL;
    return GameScenes::BRIDGE;
}

engine::Task Splash::LoadScene()
{
    RaiseTarget(0.15f);
    co_await ZindleCrashReports::InitSystem();
    GameManager::LoadGameData();
    RaiseTarget(0.25f);
    co_await engine::NextFrame();
    KorvanGlobal::Create();
    // A prize-wheel spin the last game did not finish is granted now, once
    // (the wheels show it landing when next opened).
    if (PrizeWheelSpin::ResumePending())
        SessionTally::Add("wheel-spins.granted-at-start");
    co_await engine::NextFrame();
    // The age gate holds the animation (and so the front end) while open.
    if (!AgeEntry::TryToShow())
        StartAnimation();
    RaiseTarget(0.4f);
    // The section and prop templates name the course's and the world's
    // component types and the game's layers.
    Layers::NameAll();
    RegisterCourseComponents();
    RegisterWorldComponents();
    // Read on the thread pool and built a few a frame; the bar follows.
    co_await WorldBuilder::PreloadAsync(true, [this](float p) { RaiseTarget(0.4f + 0.2f * p); });
    RaiseTarget(0.6f);
    co_await WorldBuilder::PreloadPropsAsync(true, [this](float p) { RaiseTarget(0.6f + 0.1f * p); });
    // The sky ends its load with a plain sky when a face cannot be read.
    SkyboxRenderer::LoadFromResources(-1, true);
    engine::WaitWhile sky([] { return SkyboxRenderer::asyncLoadInProgress; });
    co_await sky;
    RaiseTarget(0.7f);
    sceneLoad_ = engine::SceneManager::LoadSceneAsync(NextScene());
    sceneLoad_->SetAllowSceneActivation(false);
    engine::WaitWhile popup([] { return AgeEntry::CurrentlyShowing(); });
    co_await popup;
    StartAnimation();
    // The load's progress stops at 0.9 while held, so the target passes 1
    // and the bar fills before the animation ends.
    while (true) {
        if (sceneLoad_->isDone()) {
            RaiseTarget(1.0f);
            done_ = true;
            co_return;
        }
        RaiseTarget(0.7f + 0.4f * sceneLoad_->progress());
        if (animComplete_ && warmedUp_)
            sceneLoad_->SetAllowSceneActivation(true);
        co_await engine::NextFrame();
    }
}

engine::Task Splash::LoadingBar()
{
    while (fill_ < 1.0f) {
        if (!soundPlayed_ && fill_ > 0.5f) {
            soundPlayed_ = true;
            if (sound_ && sound_->clip())
                sound_->Play();
        }
        fill_ = std::min(fill_ + engine::Time::DeltaTime(), std::min(1.0f, fillTarget_));
        co_await engine::NextFrame();
    }
}

} // namespace korvan
