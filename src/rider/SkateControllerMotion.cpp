// The board controller's steering, speed and motion: the lean smoothing,
// the section speeds, the rotation, the direction assist, the translation
// and the velocity update.
#include <cmath>

#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/scene/Transform.h"
#include "rider/ICourseSection.h"
#include "rider/ISkateRider.h"
#include "course/MovementOverrideConfigData.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector;

namespace {

// Caps on lean change per second: a full swing from -1 to 1 needs at least 0.1 s when
// counter-steering, while 0 to 1 needs at least 0.4 s otherwise.
constexpr float COUNTER_STEER_MAX_RATE = 20.0f;
constexpr float STEER_MAX_RATE = 2.5f;
// The body pivots about a point this far from the board, vertically damped.
constexpr float LEAN_PIVOT = 0.35f;
constexpr float LEAN_PIVOT_VERTICAL = 0.75f;
// Air turn at full lean: 30 degrees per second.
constexpr float AIR_TURN_RATE = Mathf::PI / 6.0f;
// Overspeed weight: 0 up to 80 % of the ground speed, 1 at it.
constexpr float OVERSPEED_GAIN = 5.0f;
constexpr float OVERSPEED_START = 4.0f;

} // namespace

// Moves leanFactor_ towards the raw input with SmoothDamp, which keeps its running rate in
// leanInput between calls. Steering against the present lean uses its own damping pair and the
// higher rate cap.
void SkateController::ProcessInput(float h)
{
    const bool counterSteer = rawTurnInput != 0.0f && Mathf::Sign(leanFactor_) != Mathf::Sign(rawTurnInput);
    const float speed = Vector::Magnitude(velocity);
    const float k = groundSpeed_ > 0.0f ? Mathf::Clamp01(speed / groundSpeed_) : 0.0f;
    const SkateMovementData::BoardSettings& b = cfg().boardSettings;
    float smoothing;
    float maxRate;
    if (counterSteer) {
        // Damping follows speed: with the default 0.1 and 0.4, half the ground speed gives 0.25,
        // so counter-steering answers more slowly the faster the board goes.
        smoothing = Mathf::Lerp(b.minSpeedSteerDamp, b.maxSpeedSteerDamp, k);
        maxRate = COUNTER_STEER_MAX_RATE;
    } else {
        smoothing = Mathf::Lerp(b.minSpeedNoSteerDamp, b.maxSpeedNoSteerDamp, k);
        maxRate = STEER_MAX_RATE;
    }
    leanFactor_ = Mathf::SmoothDamp(leanFactor_, rawTurnInput, leanInput, smoothing, maxRate, h);
}

// Eases the three speed limits towards the current section's override, or towards the board
// settings when there is no section or no override.
void SkateController::UpdateSectionSpeeds(float h)
{
    ICourseSection* section = korvan ? korvan->currentSection() : nullptr;
    const MovementOverrideConfigData* o = section ? section->configOverride() : nullptr;
    const SkateMovementData::BoardSettings& b = cfg().boardSettings;
    const float g = o ? o->groundSpeed : b.groundSpeed;
    const float m = o ? o->maxOverSpeed : b.maxOverSpeed;
    const float s = o ? o->overspeedSlope : b.overspeedSlope;
    // A negative value means not yet set. The first call takes the target directly, since easing
    // from the negative marker would give false speeds for several steps.
    if (groundSpeed_ < 0.0f)
        groundSpeed_ = g;
    if (maxOverspeed_ < 0.0f)
        maxOverspeed_ = m;
    if (overspeedSlope_ < 0.0f)
        overspeedSlope_ = s;
    groundSpeed_ = Mathf::Lerp(groundSpeed_, g, h * SECTION_SPEED_CHANGE_SMOOTHING);
    maxOverspeed_ = Mathf::Lerp(maxOverspeed_, m, h * SECTION_SPEED_CHANGE_SMOOTHING);
    overspeedSlope_ = Mathf::Lerp(overspeedSlope_, s, h * SECTION_OVERSPEED_SLOPE_CHANGE_SMOOTHING);
}

void SkateController::Rotate(float h)
{
    const SkateMovementData::BoardSettings& b = cfg().boardSettings;
    // Blends on the square of the speed ratio, in degrees per second. At half the ground speed the
    // ratio is 0.25, so the default 195 and 90 give 168.75 at full lean. A zero ground speed takes
    // the high-speed rate instead of dividing by zero.
    auto turnRate = [&] {
        const float ratio = groundSpeed_ != 0.0f ? Vector::SqrMagnitude(velocity) / (groundSpeed_ * groundSpeed_) : 1.0f;
        return leanFactor_ * Mathf::Lerp(b.lowSpeedTurn, b.highSpeedTurn, ratio);
    };
    const glm::quat q = xForm->rotation();
    if (isSkiddingOut_) {
        xForm->SetRotation(q * Quaternion::AngleAxis(static_cast<float>(skidDirection) * SKID_ROTATE_SPEED * h, xForm->up()));
    } else if (isGrinding()) {
        xForm->SetRotation(grind.orientation);
    } else if (isGrounded_) {
        // Translate() derives the lean from rotVel, so it is updated for a ghost too, although the
        // ghost's transform is not turned here.
        rotVel = turnRate();
        if (!bGhost())
            xForm->SetRotation(q * Quaternion::AngleAxis(rotVel * h, q * Vector::up));
    } else {
        const glm::vec3 n = Vector::Normalize(velocity);
        const glm::vec3 w(n.x, 0.0f, n.z);
        // This double cross product lays the horizontal heading onto the ground plane, so the nose
        // already points along the surface below.
        const glm::vec3 flight = Vector::Cross(Vector::Cross(groundNormal, w), groundNormal);
        // Straight vertical flight has no heading to look along, so the rotation is left as it is.
        if (w != Vector::zero) {
            // Turns the board's up axis towards the ground normal as the ground nears. With the
            // default 5, a groundDistance of 1.25 gives t 0.25, which is three quarters of the way
            // to the normal.
            const float t = Mathf::Clamp01(groundDistance / cfg().prepareToGroundDistance);
            const glm::vec3 up = Vector::Slerp(Vector::up, groundNormal, 1.0f - t);
            const glm::quat target = Quaternion::LookRotation(flight, up);
            if (!bGhost())
                xForm->SetRotation(Quaternion::Lerp(q, target, cfg().gravityAlignmentRate * h));
        }
        SetBoardRoll(Mathf::Lerp(boardRoll, 0.0f, cfg().gravityAlignmentRate * h));
        rotVel = turnRate();
    }
    const glm::quat now = xForm->rotation();
    const glm::vec3 boardUp = now * Vector::up;
    // Uses the rotation just written. On level ground, with a unit section direction, the result
    // is 0 facing along it, 1 at a right angle and 2 facing back.
    sectionForwardOffset = 1.0f - Vector::Dot(Vector::ProjectOnPlane(sectionForward_, boardUp), now * Vector::forward);
}

// On the ground this turns the board, and UpdateVelocity() then sends the speed along its nose. In
// the air it bends the velocity itself, including its vertical part.
void SkateController::UpdateDirectionAssist(float h)
{
    if (!directionAssist)
        return;
    const glm::vec3 a = *directionAssist;
    if (isGrounded_) {
        const glm::quat q = xForm->rotation();
        const glm::vec3 boardUp = q * Vector::up;
        const glm::vec3 along = Vector::ProjectOnPlane(a, boardUp);
        const glm::quat target = Quaternion::LookRotation(along, boardUp);
        // The target keeps the board's own up axis, so only the heading changes. With speed 180,
        // strength 0.5 and h 0.02, the turn is at most 1.8 degrees.
        xForm->SetRotation(Quaternion::RotateTowards(q, target, cfg().directionAssistSpeed * directionAssistStrength * h));
    } else {
        const float strength = cfg().velocityAssistCurve.Evaluate(directionAssistStrength);
        velocity = Vector::Slerp(velocity, a * Vector::Magnitude(velocity), cfg().velocityAssistSpeed * strength * h);
    }
}

void SkateController::Translate(float h)
{
    if (isGrinding()) {
        GrindTranslate(h);
        return;
    }
    const float s = Vector::Magnitude(velocity);
    const float w = rotVel * Mathf::Deg2Rad;
    const float g = cfg().gravity.y;
    // The angle at which gravity balances the turn: speed 10, 1 radian per second and gravity -9.8
    // give about 45.6 degrees. Zero gravity gives no lean, which avoids the division.
    const float newLean = g != 0.0f ? std::atan(-(s * w) / g) : 0.0f;
    const float oldLean = currentLeanAngle;
    currentLeanAngle = newLean;
    const float maxRoll = cfg().boardSettings.maxRollAngle * Mathf::Deg2Rad;
    boardLeanRoll = s == 0.0f ? 0.0f : Mathf::Clamp(w / s, -maxRoll, maxRoll);
    const glm::quat q = xForm->rotation();
    // Only the change of lean moves the body, so a steady lean adds nothing. Going from 0 to 0.1
    // radians shifts it about 0.035 units against the right axis. oldLean must therefore be saved
    // before currentLeanAngle is overwritten.
    const glm::vec3 offset = (q * Vector::right) * (std::sin(oldLean) - std::sin(newLean)) * LEAN_PIVOT
                             + (q * Vector::up) * (std::cos(oldLean) - std::cos(newLean)) * LEAN_PIVOT * LEAN_PIVOT_VERTICAL;
    if (!bGhost())
        xForm->SetPosition(xForm->position() + velocity * h + offset);
}

void SkateController::UpdateVelocity(float h)
{
    if (isGrinding()) {
        GrindVelocity(h);
        return;
    }
    if (isSkiddingOut_) {
        // Squaring makes the slide fade faster: a step of a tenth of SKID_DURATION keeps 0.81 of
        // the speed. The clamp stops a long step from reversing it.
        const float decay = Mathf::Clamp01(1.0f - h / SKID_DURATION);
        velocity = Vector::ProjectOnPlane(velocity, groundNormal) * (decay * decay);
        return;
    }
    const float g = cfg().gravity.y;
    if (!isGrounded_) {
        const float rise = g * h;
        velocity.y += velocity.y < 0.0f ? rise * cfg().fallGravityModifier : rise;
        // Rotates only x and z, so steering in the air changes neither the horizontal speed nor
        // the fall.
        const float a = leanFactor_ * AIR_TURN_RATE * h;
        const float x = velocity.x;
        const float z = velocity.z;
        velocity.x = std::cos(a) * x + std::sin(a) * z;
        velocity.z = std::cos(a) * z - std::sin(a) * x;
        return;
    }
    const float s = Vector::Magnitude(velocity);
    const glm::vec3 f = xForm->forward();
    // The weight keeps growing past the ground speed: at 35 with a ground speed of 17.5 it is 2 *
    // 5 - 4 = 6.
    const float o = groundSpeed_ != 0.0f ? std::max(0.0f, s / groundSpeed_ * OVERSPEED_GAIN - OVERSPEED_START) : 0.0f;
    const float drag = g * std::sin(overspeedSlope_ * Mathf::Deg2Rad) * o * cfg().boardSettings.dragModifier;
    // Gravity is negative, so drag slows the board and a nose pointing down speeds it up. With
    // dragModifier 1, a descent of overspeedSlope degrees at exactly the ground speed cancels out.
    // The clamp also lifts a slower board straight to groundSpeed_.
    const float next = Mathf::Clamp(s + (drag + f.y * g) * h, groundSpeed_, maxOverspeed_);
    velocity = f * next;
}

// The first non-null context to set the assist owns it until it clears it. The owner may call
// again to change direction or strength; calls with other contexts are ignored.
void SkateController::SetDirectionAssist(const glm::vec3& direction, const void* context, float strength)
{
    if (!canSetDirectionAssist(context))
        return;
    directionAssistStrength = strength;
    directionAssist = direction;
    directionAssistContext = context;
}

// An assist set with a null context has no owner, so any caller may clear it. The strength is left
// behind, as it is read only while a direction is set.
void SkateController::ClearDirectionAssist(const void* context)
{
    if (!directionAssist)
        return;
    if (directionAssistContext != nullptr && directionAssistContext != context)
        return;
    directionAssist.reset();
    directionAssistContext = nullptr;
}

bool SkateController::canSetDirectionAssist(const void* context) const
{
    return directionAssistContext == nullptr || directionAssistContext == context;
}

// Compares addresses only, so a null context matches while nobody owns the assist.
bool SkateController::isDirectionAssistContext(const void* context) const
{
    return directionAssistContext == context;
}

} // namespace korvan
