/*
 * Plays the title shot once per enabling. OnEnable decides whether the trigger volume may fire,
 * the first collider to enter closes it again, and LogoShot then runs as a task across frames. The
 * shot itself passes through shared hooks and singletons: time scale first, then camera offset and
 * logo, then both undone in the same order.
 */
#include "screens/TutorialLogoTrigger.h"

#include "engine/scene/ComponentRegistry.h"

#include "core/GameData.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "rider/InputManager.h"
#include "rider/TimeScaleController.h"
#include "screens/HUDScreen.h"
#include "screens/TutorialInputTrigger.h"

namespace korvan {

namespace {
const bool TutorialLogoTriggerRegistered =
    (engine::ComponentRegistry::Register<TutorialLogoTrigger>("TutorialLogoTrigger"), true);
}

engine::Hook<void(const glm::vec3&)> TutorialLogoTrigger::setCameraTargetOffset;
engine::Hook<void(float, const engine::AnimationCurve&)> TutorialLogoTrigger::clearCameraTargetOffset;

void TutorialLogoTrigger::SetVolume(bool on)
{
    if (auto* trigger = gameObject()->GetComponent<engine::Collider>())
        trigger->SetEnabled(on);
}

void TutorialLogoTrigger::OnEnable()
{
    fired_ = false;
    if (!GameData::IsLoaded())
        return;
    // An uninstalled replay check counts as no replay. A replay or a player who has seen the
    // lesson gets no shot.
    const bool replay = TutorialInputTrigger::replayActive && TutorialInputTrigger::replayActive();
    if (GameData::GetFlag(GameData::GameFlag::ViewedHowToPlay) || replay) {
        SetVolume(false);
        return;
    }
    if (InputManager::Instance && TimeScaleController::instance)
        SetVolume(true);
}

void TutorialLogoTrigger::OnTriggerEnter(engine::Collider&)
{
    if (fired_)
        return;
    // Set before anything else, so a second collider arriving in the same step finds it true and
    // cannot start another shot.
    fired_ = true;
    SetVolume(false);
    StartTask(LogoShot());
}

engine::Task TutorialLogoTrigger::LogoShot()
{
    if (TimeScaleController* time = TimeScaleController::instance)
        time->SetTimescale(SLOW_CHANGE, SLOW_TOTAL, SLOW_SCALE, inCurve ? &*inCurve : nullptr,
                           outCurve ? &*outCurve : nullptr);
    // Counted in real time, so the slowed game clock cannot stretch the wait before the camera
    // moves.
    co_await engine::WaitRealSeconds(CAMERA_WAIT);
    setCameraTargetOffset.Invoke(cameraTargetOffset);
    if (HUDScreen::instance)
        HUDScreen::instance->ShowLogo(true, false);
    co_await engine::WaitSeconds(logoTime);
    clearCameraTargetOffset.Invoke(CLEAR_SECONDS, clearCameraTargetOffsetCurve);
    if (HUDScreen::instance)
        HUDScreen::instance->ShowLogo(false, false);
}

} // namespace korvan
