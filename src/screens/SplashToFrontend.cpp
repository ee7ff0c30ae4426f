/*
 * Starts the front end's camera move the first time the component is enabled, and searches for the
 * animator by the rig's name only when none was assigned.
 */
#include "screens/SplashToFrontend.h"

#include "engine/animation/Animator.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace korvan {

namespace {
const bool SplashToFrontendRegistered =
    (engine::ComponentRegistry::Register<SplashToFrontend>("SplashToFrontend"), true);
}

void SplashToFrontend::OnEnable()
{
    if (moved)
        return;
    // Set before the lookup, so the single attempt is spent even when no animator is found.
    moved = true;
    if (!cameraAnimator)
        if (engine::GameObject* rig = engine::GameObject::Find(CAMERA_RIG))
            cameraAnimator = rig->GetComponent<engine::Animator>();
    if (engine::Animator* animator = cameraAnimator.Get())
        animator->SetTrigger(MOVE_TRIGGER);
}

} // namespace korvan
