// The board controller's animation drive: the rider animation controller
// is stepped by hand once per substep after its parameters are set, the
// rider is posed on the board (lean blend, air blend, twist, crouch), the
// board gets its turn and position update, and the character collider
// follows the board's height.
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/scene/Transform.h"
#include "engine/scene/GameObject.h"
#include "rider/IKController.h"
#include "rider/ISkateBoard.h"
#include "rider/KorvanDebugState.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector;

namespace {

// Scales leanInput into a twist target in degrees, so an input of 0.5 aims at 4 degrees.
constexpr float TWIST_GAIN = 8.0f;
constexpr float TWIST_TIME = 0.14f;
// Negative, so the body rolls against currentLeanAngle by under a quarter of it: 0.4 rad is about
// 22.9 degrees and rolls the rider by about -5.2.
constexpr float BODY_LEAN_SHARE = -0.225f;
constexpr float CROUCH_TIME = 0.2f;
constexpr float CROUCH_GROUNDED = 0.2f;
constexpr float CROUCH_MAX = 0.5f;
constexpr float LEAN_PARAMETER_RANGE = 5.0f;

} // namespace

// Runs once per substep with h as its length, and the order matters: animator parameters come
// before the animator step, and rider and board are posed before the IK solvers run. The rider,
// board, tricks and animator pointers are each optional, and a null one drops only its own part.
void SkateController::UpdateAnimation(float h)
{
    // Checked on every call, so an animator enabled elsewhere is switched off again and Update(h)
    // below stays the step that advances it.
    if (animator && animator->enabled())
        animator->SetEnabled(false);
    const bool grinding = isGrinding();
    const float leanTarget = grinding || rawTurnInput == 0.0f ? 0.0f : Mathf::Sign(rawTurnInput);
    animLean = Mathf::SmoothDamp(animLean, leanTarget, animLeanVel, ANIM_LEAN_TIME, Mathf::Infinity, h) * 0.5f;

    const float y = velocity.y;
    int unground = 0;
    if (isGrounded_) {
        airVelocity = 0.0f;
        airTravel = 0.0f;
    } else {
        const float jf = cfg().jumpForce;
        // Rising, the target climbs from 0 at full jump speed towards 1 near the top; falling, it
        // runs from 0 down to -1. With jumpForce 6, a y of 1.5 gives 0.75 and a y of -3 gives
        // -0.5. The clamp holds speeds beyond jumpForce at the ends.
        float target = 0.0f;
        if (y > 0.0f)
            target = Mathf::Clamp01(1.0f - y / jf);
        else if (y < 0.0f)
            target = -Mathf::Clamp01(std::fabs(y) / jf);
        airTravel = Mathf::SmoothDamp(airTravel, target, airVelocity, airSmoothing, Mathf::Infinity, h);
        // Grounded leaves 0, rising gives 1, and anything else in the air, a y of exactly zero
        // included, gives -1.
        unground = y > 0.0f ? 1 : -1;
    }

    if (animator) {
        animator->SetFloat(SPEED, GetOverspeedFactor());
        // An ease-out curve that keeps the sign and is steepest around zero: an animLean of 0.5
        // gives (1 - 0.25) * 5 = 3.75, and -0.2 gives -1.8.
        const float lean = grinding ? 0.0f
                                    : Mathf::Sign(animLean) * (2.0f * std::fabs(animLean) - animLean * animLean)
                                          * LEAN_PARAMETER_RANGE;
        animator->SetFloat(LEAN, lean);
        animator->SetFloat(AIR, airTravel);
        animator->SetBool(COVER_FACE, coverFace);
        animator->SetInteger(UNGROUND, unground);
        animator->Update(h);
    }

    twist = Mathf::SmoothDamp(twist, leanInput * TWIST_GAIN, twistVel, TWIST_TIME, Mathf::Infinity, h);
    if (riderXf)
        riderXf->SetLocalRotation(Quaternion::Euler(0.0f, twist, currentLeanAngle * Mathf::Rad2Deg * BODY_LEAN_SHARE));

    // Ground and SnapToGround push crouch and crouchVel on impacts and bumps; this damping brings
    // them back to the resting depth, or to upright in the air.
    crouch = Mathf::SmoothDamp(crouch, isGrounded_ ? CROUCH_GROUNDED : 0.0f, crouchVel, CROUCH_TIME, Mathf::Infinity, h);
    const ITrickController::PerformedTrick* performed = tricks ? tricks->performedTrick() : nullptr;
    // A performed trick with trackFeet set keeps the rider at full height, and the velocity is
    // dropped too so that no old impact resurfaces when the trick ends.
    if (performed && performed->trackFeet) {
        crouch = 0.0f;
        crouchVel = 0.0f;
    } else if (crouch < 0.0f) {
        crouch = 0.0f;
        crouchVel = std::max(0.0f, crouchVel);
    } else if (crouch > CROUCH_MAX) {
        // At a limit only the velocity pointing further out is removed. A crouch of 0.55 moving at
        // 1.2 becomes 0.5 at 0, while a velocity of -0.3 is kept because it already leads back
        // inside.
        crouch = CROUCH_MAX;
        crouchVel = std::min(0.0f, crouchVel);
    }
    if (korvanXf)
        korvanXf->SetLocalPosition(glm::vec3(0.0f, board ? board->deckHeight() : 0.0f, 0.0f));
    if (riderXf)
        riderXf->SetLocalPosition(glm::vec3(0.0f, -crouch, 0.0f));
    if (board) {
        board->UpdatePosition(h);
        board->SetTurn(isGrounded_ ? boardLeanRoll : 0.0f);
    }
    // Solved last, so the legs reach for their anchors after the animator step, the crouch offset
    // and the board update have moved things. The entries are used without a check and must not be
    // null.
    for (IKController* solver : ikControllers)
        solver->Resolve();
}

// Shortens the capsule from below as the board rises and keeps its top in place. With a default
// height of 1.8 and the board at 0.2, the height becomes 1.6 and the centre moves up 0.1: the
// bottom rises by 0.2 and the top stays put.
void SkateController::UpdateColliderSize()
{
    if (!characterController || !boardXf_)
        return;
    const float b = boardXf_->localPosition().y;
    const float height = defaultCharacterHeight - b;
    const glm::vec3 centre = defaultCharacterPosition + Vector::up * (b / 2.0f);
    // Only a change rebuilds the collider's shape.
    if (characterController->height() != height)
        characterController->SetHeight(height);
    if (characterController->center() != centre)
        characterController->SetCenter(centre);
}

void SkateController::SetAnimation(RiderAnimation animation, bool isEnabled)
{
    SetRiderAnimation(animator, animation, isEnabled);
}

// Replaces the clip stored under name through an override controller. Without a clip or an
// animator nothing changes.
void SkateController::SetAnimationClip(const std::string& name, std::shared_ptr<const engine::AnimationClip> clip)
{
    if (!clip || !animator)
        return;
    std::shared_ptr<engine::AnimatorOverrideController> overrides = animator->overrideController();
    // The current controller is wrapped on the first replacement only; later calls find that
    // wrapper and add to it, so earlier replacements are kept.
    if (!overrides) {
        overrides = std::make_shared<engine::AnimatorOverrideController>(animator->runtimeAnimatorController());
        animator->SetController(overrides);
    }
    // Compares pointers, not contents, so setting the same clip object again does not touch the
    // controller.
    if (overrides->Get(name) != clip)
        overrides->Set(name, std::move(clip));
}

void SkateController::SetIKTargets(engine::Transform* leftFootAnchor, engine::Transform* rightFootAnchor)
{
    // Each leg is checked on its own, so a list too short for one index can still serve the other.
    if (ikControllers.size() > static_cast<size_t>(LEFT_LEG_IK))
        ikControllers[LEFT_LEG_IK]->target = leftFootAnchor;
    if (ikControllers.size() > static_cast<size_t>(RIGHT_LEG_ID))
        ikControllers[RIGHT_LEG_ID]->target = rightFootAnchor;
}

// Each call with the flag set creates another node that records the pose, slope and speed of that
// moment.
void SkateController::DrawDebug()
{
    if (!generateDebugNodes)
        return;
    engine::GameObject* node = engine::GameObject::Create("Skate Node");
    node->transform()->SetPositionAndRotation(xForm->position(), xForm->rotation());
    auto* state = node->AddComponent<KorvanDebugState>();
    state->boardSlope = boardSlope();
    state->speed = forwardSpeed();
}

// Returns the rider transform to its neutral pose and clears the inputs behind it: with leanInput
// and currentLeanAngle at zero, UpdateAnimation eases the twist back to 0 and applies no body
// roll.
void SkateController::ClearCrouch()
{
    if (riderXf) {
        riderXf->SetLocalPosition(Vector::zero);
        riderXf->SetLocalRotation(Quaternion::Identity());
    }
    leanFactor_ = 0.0f;
    leanInput = 0.0f;
    currentLeanAngle = 0.0f;
}

} // namespace korvan
