/*
 * Runs the opening cut-scene of a run as a coroutine. A restarted run returns at once, marked as
 * skipped. Otherwise the stage is built if missing, switched on and polled until the sequence
 * stops or a permitted skip comes in. Both endings share one cleanup, which destroys the stage and
 * records it as watched.
 */
#include "flow/RunIntro.h"

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "flow/IntroSequence.h"
#include "flow/IntroStage.h"
#include "course/VertexBakeConfig.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "rider/InputManager.h"
#include "screens/HUDScreen.h"
#include "ui/Gamepad.h"

namespace korvan {

bool RunIntro::SkipPressed()
{
    return engine::Input::touchCount() > 0 || engine::Input::GetMouseButtonDown(0) ||
           engine::Input::GetKeyDown(engine::KeyCode::LeftControl) || Gamepad::GetButtonDown(Gamepad::BACK) ||
           Gamepad::GetButtonDown(Gamepad::MENU);
}

// introRoot and result are used by reference across the wait, so the caller's variables must
// outlive the task.
engine::Task RunIntro::Play(engine::GameObject*& introRoot, InputManager* input, bool restartedLevel, Result& result)
{
    AudioManager* audio = AudioManager::instance;
    if (restartedLevel) {
        result.skipped = true;
        if (audio)
            audio->IntroSkipped();
        co_return;
    }
    if (!introRoot) {
        engine::GameObject* sun = engine::GameObject::Find("Sun");
        introRoot = IntroStage::Build(sun ? sun->transform() : nullptr);
    }
    introRoot->SetActive(true);
    VertexBakeConfig::SaveAllBakes();
    if (audio)
        audio->StartMusic();
    if (input) {
        input->blockJump = true;
        input->blockTurn = true;
    }
    // The bars stay until play starts (or the first run's lesson does).
    if (HUDScreen* hud = HUDScreen::instance)
        hud->StartCinematicMode();
    const double started = engine::Time::UnscaledTimeAsDouble();
    // Read before the flag is set below, so a first viewing cannot be skipped.
    const bool canSkip = GameData::GetFlag(GameData::GameFlag::WatchedCutscene);

    engine::WaitUntil over([&result, started, canSkip] {
        if (!IntroSequence::isPlaying())
            return true;
        // With a minimum of 0.5, an intro started at 12.0 ignores presses until 12.5.
        if (canSkip && engine::Time::UnscaledTimeAsDouble() - started >= MIN_INTRO_TIME && SkipPressed()) {
            result.skipped = true;
            if (AudioManager* a = AudioManager::instance)
                a->IntroSkipped();
            return true;
        }
        return false;
    });
    co_await over;

    introRoot->SetActive(false);
    GameData::SetFlag(GameData::GameFlag::WatchedCutscene);
    engine::Object::Destroy(introRoot);
    // Clears the caller's pointer too, so it does not dangle and a later Play builds a new stage.
    introRoot = nullptr;
    if (Global::systemMemorySize() <= LOW_MEMORY_UNLOAD_MB)
        Global::After(engine::WaitRealSeconds(UNLOAD_DELAY), [] { engine::Resources::UnloadUnusedAssets(); });
}

} // namespace korvan
