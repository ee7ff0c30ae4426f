#pragma once

#include <cstdint>

namespace engine {
class Animator;
}

namespace korvan {

// The rider's animation flags, set by powerups and attachables; each
// value but None has a bool parameter of its own name in the rider's
// animation controller.
enum class RiderAnimation : int32_t { None = 0, Pinned = 1, Pushing = 2, Magnet = 3, Shrinking = 4 };

// The parameter name of a flag ("Pinned", ...); nullptr for None.
const char* RiderAnimationName(RiderAnimation animation);

// Sets the flag's bool parameter on the animator; nothing for None or
// without an animator.
void SetRiderAnimation(engine::Animator* animator, RiderAnimation animation, bool isEnabled);

} // namespace korvan
