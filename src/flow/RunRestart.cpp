#include "flow/RunRestart.h"

#include "flow/BridgeScene.h"
#include "flow/GameScenes.h"

#include "core/GameData.h"
#include "core/Global.h"
#include "flow/InterstitialPacing.h"
#include "flow/RunStateMachine.h"
#include "flow/StandInAds.h"
#include "course/ThemeInfo.h"
#include "course/WorldBuilder.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/SceneManager.h"
#include "online/AdsDebugger.h"
#include "online/InterstitialAd.h"
#include "rider/Korvan.h"
#include "ui/Fader.h"
#include "world/VehicleSpawner.h"

namespace korvan {

void RunRestart::Unload()
{
    RunStateMachine* run = RunStateMachine::instance;
    if (!run)
        return;
    run->Pause(false);
    // The run's states and counters stop here: the scene may stay up a
    // while longer behind an interstitial.
    run->SetEnabled(false);
    if (run->rider().korvan)
        run->rider().korvan->Cleanup();
    if (run->builder())
        run->builder()->CleanUpScene();
    if (Global::systemMemorySize() <= LOW_MEMORY_THRESHOLD) {
        WorldBuilder::ThemeTearDown();
        WorldBuilder::UnloadSectionMeshes(ThemeInfo::currentIndex());
    }
}

void RunRestart::ToGame()
{
    // The screens' fade out took the sound with it; the next scene has no
    // fade of its own to bring it back.
    Fader::RestoreAudio();
    BridgeScene::LoadNextScene(GameScenes::LEVEL);
}

void RunRestart::ToHome()
{
    WorldBuilder::rngSeed = -1;
    Fader::RestoreAudio();
    engine::SceneManager::LoadScene(HOME_SCENE);
}

bool RunRestart::DecideInterstitial()
{
    const bool due = InterstitialPacing::Decide();
    if (!due || GameData::HasPaidToRemoveAds())
        return false;
    if (!InterstitialAd::ShowAd()) {
        engine::Log::Info(AdsDebugger::lastInterResult);
        return false;
    }
    InterstitialPacing::AdShown();
    return true;
}

void RunRestart::Restart(bool toHome, bool noAd, bool resetSeed)
{
    // The next course is drawn afresh (a course seed fixed for the session
    // still holds: the stage is built from it).
    (void)resetSeed;
    WorldBuilder::rngSeed = -1;
    VehicleSpawner::bAllowUpdates = false;
    GameData::ResetSessionStats();
    Unload();
    std::function<void()> begin = toHome ? std::function<void()>(ToHome) : std::function<void()>(ToGame);
    if (!noAd)
        DecideInterstitial();
    if (InterstitialAd::IsClosed()) {
        begin();
        return;
    }
    Global* global = Global::instance();
    if (!global) {
        begin();
        return;
    }
    global->StartTask(MuteUntilAdClosed(std::move(begin)));
}

engine::Task RunRestart::MuteUntilAdClosed(std::function<void()> begin)
{
    waiting_ = true;
    RunStateMachine::MuteGame();
    const double from = engine::Time::UnscaledTimeAsDouble();
    engine::WaitUntil closed([from] {
        return InterstitialAd::IsClosed() || engine::Time::UnscaledTimeAsDouble() - from >= INTERSTITIAL_WAIT_LIMIT;
    });
    co_await closed;
    if (!InterstitialAd::IsClosed()) {
        // A house card is ours to take down; it reports itself hidden.
        engine::Log::Warning("interstitial still open after the wait limit: taken down");
        if (StandInAds* ads = StandInAds::instance) {
            ads->AbandonInterstitial();
            const double down = engine::Time::UnscaledTimeAsDouble();
            engine::WaitUntil reported([down] {
                return InterstitialAd::IsClosed() || engine::Time::UnscaledTimeAsDouble() - down >= 1.0;
            });
            co_await reported;
        }
    }
    RunStateMachine::UnmuteGame();
    waiting_ = false;
    begin();
}

} // namespace korvan
