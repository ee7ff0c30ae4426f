// The board controller's jump step: press tracking, the buffered and late
// jump, the cooldown, the take-off, the held jump that becomes an air trick,
// the cycle of the theme's air tricks and the run's trick counts.
#include <cmath>

#include "core/GameData.h"
#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "rider/ISkateBoard.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Vector;

// jumpPressStart holds the time the current press began, or a negative value while the button is
// up. A take-off is tried first; a held button reaches the air trick part only when that is
// refused.
void SkateController::CheckJump()
{
    if (isSkiddingOut_)
        return;
    const float now = Now();
    const bool held = bJumpingInput();
    bool fresh = false;
    if (jumpPressStart < 0.0f && held) {
        jumpPressStart = now;
        fresh = true;
    } else if (jumpPressStart >= 0.0f && !held) {
        jumpPressStart = -1.0f;
    }
    const SkateMovementData& c = cfg();
    // Jump() sets jumpEnd to -1, which turns this test off until a positive time is stored. With
    // jumpEnd 10.0 and a cooldown of 0.5, jumps are refused up to and including 10.5.
    const bool cooling = jumpEnd > 0.0f && now - jumpEnd <= c.jumpCooldown;
    const bool buffered = lastGroundTime > 0.0f && jumpPressStart > 0.0f && jumpPressStart <= lastGroundTime
                          && lastGroundTime - jumpPressStart <= c.jumpBufferWindow;
    const bool late = lastUngroundTime > 0.0f && now - lastUngroundTime <= c.jumpUngroundWindow;
    // Stops a button held since long before the landing from jumping. With lastGroundTime 5.0 and
    // a window of 0.1, a press from 4.95 passes and one from 4.8 does not.
    const bool recent = jumpPressStart < 0.0f || jumpPressStart >= lastGroundTime - c.jumpBufferWindow;
    if (jumpStart < 0.0f && !cooling && recent && (isGrounded_ || late) && (held || buffered)) {
        Jump();
        return;
    }
    if (held) {
        if (!tricks || !tricks->AllowTrick(airTrick_) || tricks->performedTrick() != nullptr)
            return;
        if (tricks->isHoldingTrick())
            return;
        // A new press starts a trick at once, while the press that made the jump must outlast
        // jumpTrickHoldPeriod.
        if (!fresh && !(jumpPressStart >= 0.0f && now - jumpPressStart > c.jumpTrickHoldPeriod))
            return;
        // Refuses a trick with less than a second of fall left at the present rate: at velocity.y
        // -4, a groundDistance of 3 is too low.
        if (velocity.y <= 0.0f && groundDistance < std::fabs(velocity.y))
            return;
        NewAirTrick();
        tricks->SetTrickInput(airTrick_);
    } else if (tricks && tricks->isHolding(airTrick_)) {
        tricks->ClearTrickInput();
    }
}

void SkateController::Jump()
{
    const glm::vec3 n = isGrounded_ ? groundNormal : ungroundSurfaceNormal;
    const float speed = Vector::Magnitude(velocity);
    // The two cross products project the velocity onto the surface, so the take-off follows the
    // slope at unchanged speed.
    const glm::vec3 side = Vector::Normalize(Vector::Cross(n, Vector::Normalize(velocity)));
    velocity = Vector::Normalize(Vector::Cross(side, n)) * speed;
    if (velocity.y < 0.0f)
        velocity.y = 0.0f;
    airTravel = 0.75f;
    const SkateMovementData& c = cfg();
    // The cap limits total upward speed. With velocity.y 5, force 7 and maximum 10, only 5 is
    // added; at 10 or more there is no take-off and onJump stays silent.
    float added = c.jumpForce;
    if (velocity.y + c.jumpForce > c.maxJumpVelocity)
        added = c.maxJumpVelocity - velocity.y;
    if (added <= 0.0f)
        return;
    if (isGrinding())
        EndGrindMode();
    Unground();
    velocity.y += added;
    jumpStart = Now();
    jumpEnd = -1.0f;
    const ITrickController::PerformedTrick* performed = tricks ? tricks->performedTrick() : nullptr;
    if (!performed) {
        if (animator)
            animator->SetTrigger(JUMP);
    } else if (performed->type == KorvanTrickType::Flatland) {
        tricks->CancelImmediate();
        if (animator)
            animator->SetTrigger(JUMP);
    }
    if (board)
        board->Jump(crouch);
    onJump.Invoke();
}

void SkateController::NewAirTrick()
{
    const std::span<const int32_t> list = currentAirTricks.Invoke();
    if (list.empty()) {
        // A theme without air tricks: none to offer, and the cycle stays put.
        airTrickIter = -1;
        airTrick_ = KorvanTrick::None;
        return;
    }
    const int32_t count = static_cast<int32_t>(list.size());
    // Starts at 0 from -1 and wraps at the end: with three tricks, 2 is followed by 0. The modulo
    // also keeps the index in range if the list has become shorter.
    airTrickIter = airTrickIter < -1 ? 0 : (airTrickIter + 1) % count;
    airTrick_ = static_cast<KorvanTrick>(list[static_cast<size_t>(airTrickIter)]);
}

void SkateController::AddTricksToRunStats(const ITrickController::PerformedTrick& trick)
{
    if (bGhost())
        return;
    if (trick.type == KorvanTrickType::Grind)
        ++GameData::grindsCompleted;
    else if (trick.id == KorvanTrick::Heligrab)
        ++GameData::helicopterRides;
    ++GameData::tricksCompleted;
}

} // namespace korvan
