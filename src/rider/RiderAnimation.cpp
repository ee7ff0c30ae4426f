/*
 * Maps each animation flag to the name of its animator bool and writes the flag through that name.
 */
#include "rider/RiderAnimation.h"

#include "engine/animation/Animator.h"

namespace korvan {

const char* RiderAnimationName(RiderAnimation animation)
{
    switch (animation) {
    case RiderAnimation::Pinned:
        return "Pinned";
    case RiderAnimation::Pushing:
        return "Pushing";
    case RiderAnimation::Magnet:
        return "Magnet";
    case RiderAnimation::Shrinking:
        return "Shrinking";
    case RiderAnimation::None:
        break;
    }
    // None leaves the switch and lands here, as does a value outside the enum; the null name makes
    // SetRiderAnimation return without touching the animator.
    return nullptr;
}

void SetRiderAnimation(engine::Animator* animator, RiderAnimation animation, bool isEnabled)
{
    const char* name = RiderAnimationName(animation);
    if (!animator || !name)
        return;
    animator->SetBool(name, isEnabled);
}

} // namespace korvan
