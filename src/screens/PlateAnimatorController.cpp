/*
 * Moves the front end between locations by firing animator triggers. The static functions pick a
 * trigger and a destination without touching the object, Apply fires the trigger and records the
 * destination, and LateUpdate sends the camera off once when home is first reached.
 */
#include "screens/PlateAnimatorController.h"

#include "engine/scene/ComponentRegistry.h"

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"

namespace korvan {

namespace {
const bool PlateAnimatorControllerRegistered = (engine::ComponentRegistry::Register<PlateAnimatorController>("PlateAnimatorController"), true);
}

PlateAnimatorController::Move PlateAnimatorController::ToHome(Location from)
{
    // Home is entered by a different trigger depending on where the plates stand; already being
    // home fires none.
    switch (from) {
    case Location::Splash: return {"FromSplash", Location::Home};
    case Location::Home: return {nullptr, Location::Home};
    case Location::Costume: return {"ToHome", Location::Home};
    case Location::Wheel: return {"FromWheel", Location::Home};
    }
    return {nullptr, from};
}

PlateAnimatorController::Move PlateAnimatorController::ToCustomise(Location)
{
    return {"ToCostume", Location::Costume};
}

PlateAnimatorController::Move PlateAnimatorController::ToWheel(Location)
{
    return {"ToWheel", Location::Wheel};
}

void PlateAnimatorController::Apply(const Move& move)
{
    if (move.trigger && animator)
        animator->SetTrigger(move.trigger);
    currentLocation = move.to;
}

void PlateAnimatorController::LateUpdate()
{
    // The flag is set after the trigger fires, so an inactive camera is tried again on later
    // frames.
    if (cameraMovedToHome || currentLocation != Location::Home || !cameraAnimator)
        return;
    if (!cameraAnimator->gameObject()->activeInHierarchy())
        return;
    cameraAnimator->SetTrigger("Move");
    cameraMovedToHome = true;
}

} // namespace korvan
