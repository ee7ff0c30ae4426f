// The board controller on a rail: mounting, tracking the rail, the cooldown
// before the same rail may be mounted again, and leaving it; and the limits
// of the ground ride (the tilt crash and the skid-out).
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/scene/Spline.h"
#include "engine/scene/Transform.h"
#include "rider/ISkateBoard.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector;

// Mounts the rail from the board's current position. The grind state is filled before the trick,
// grounded and grind notifications go out, so their listeners find the new rail in place.
void SkateController::BeginGrindMode(IGrindRail& rail, IGrindRail::ApproachDirection approach)
{
    if (board)
        board->StartSparks();
    // Starts from a fresh state so that no distance, orientation or time from the previous rail
    // carries over.
    grind = GrindState{};
    grind.activeGrind = &rail;
    grind.path = rail.spline();
    grind.mountTime = Now();
    if (grind.path) {
        // The spline is searched in its own space, so the world position is converted first; the
        // result is then turned into a distance along the path.
        const float t = grind.path->GetNearestPointTF(grind.path->ToLocal(xForm->position()));
        grind.distance = grind.path->TFToDistance(t);
        grind.orientation = grind.path->Orientation(t);
    }
    KorvanTrick trick = KorvanTrick::None;
    using Type = IGrindRail::GrindType;
    using Side = IGrindRail::ApproachDirection;
    // On an edge the front trick is chosen when the approach side matches the edge's side, the
    // rear trick otherwise: a left edge approached from the left gives edgeLeftFront, a right edge
    // from the left edgeRightRear. A straight rail ignores the side.
    switch (rail.type()) {
    case Type::Rail:
        trick = approach == Side::Left ? grindTricks.railLeft : grindTricks.railRight;
        break;
    case Type::LeftEdge:
        trick = approach == Side::Left ? grindTricks.edgeLeftFront : grindTricks.edgeLeftRear;
        break;
    case Type::RightEdge:
        trick = approach == Side::Right ? grindTricks.edgeRightFront : grindTricks.edgeRightRear;
        break;
    case Type::Straight:
        trick = grindTricks.straight;
        break;
    }
    if (tricks)
        tricks->SetTrickInput(trick);
    // Grounds the board directly instead of through Ground, so mounting has no impact, no landing
    // trigger and no crouch push.
    if (!isGrounded_)
        SetGrounded(true, Vector::zero);
    // Keeps the direction of travel but lifts a slow approach to groundSpeed_ and caps a fast one:
    // with limits 5 and 12, a forward speed of 3 mounts at 5.
    velocity = Vector::Normalize(velocity) * Mathf::Clamp(forwardSpeed(), groundSpeed_, maxOverspeed_);
    onGrind.Invoke(true);
}

bool SkateController::AllowGrind(const engine::Spline* spline) const
{
    if (isGrinding())
        return false;
    // The cooldown concerns only the last rail, whose path EndGrindMode leaves in grind; a
    // different spline may be mounted at once.
    if (spline != grind.path)
        return true;
    // Strictly later: left at 10 with a cooldown of 0.5, the rail is refused at 10.5 and allowed
    // just after.
    return Now() > grind.dismountTime + cfg().grindSettings.pathCooldown;
}

void SkateController::GrindTrack()
{
    engine::Spline* path = grind.path;
    if (!path)
        return;
    // Measures again from where the board really is, which replaces the distance GrindTranslate
    // advanced by speed alone and stops the two drifting apart.
    grind.tf = path->GetNearestPointTF(path->ToLocal(xForm->position()));
    grind.distance = path->TFToDistance(grind.tf);
    grind.orientation = path->Orientation(grind.tf) * path->transform()->rotation();
    grind.position = path->InterpolateWorld(grind.tf);
    // The rail stands in for the ground here: its up direction becomes the ground normal, and the
    // board counts as touching.
    groundNormal = grind.orientation * Vector::up;
    groundDistance = 0.0f;
}

// Advances along the rail by speed and pulls the board towards it. Lean is zeroed even when there
// is no path to follow.
void SkateController::GrindTranslate(float h)
{
    boardLeanRoll = 0.0f;
    currentLeanAngle = 0.0f;
    engine::Spline* path = grind.path;
    if (!path)
        return;
    grind.distance += Vector::Magnitude(velocity) * h;
    grind.position = path->InterpolateByDistanceWorld(grind.distance);
    // The board first moves freely by its velocity, then closes in on the rail point by at most
    // snapSpeed * h, so an offset mount slides onto the rail instead of jumping: a snapSpeed of 10
    // and an h of 0.02 allow 0.2 units.
    const glm::vec3 next = Vector::MoveTowards(xForm->position() + velocity * h, grind.position,
                                               cfg().grindSettings.snapSpeed * h);
    // Past the end the rail is left within this step, yet the move worked out above is still
    // applied.
    if (grind.distance >= path->length()) {
        EndGrindMode();
        Unground();
    }
    // A ghost runs the same rail bookkeeping, but its transform is not written here.
    if (!bGhost())
        xForm->SetPosition(next);
}

void SkateController::GrindVelocity(float h)
{
    float s = Vector::Magnitude(velocity);
    // Eases towards the rail's own speed: from 8 towards 12 with smoothing 5 and an h of 0.02, the
    // factor is 0.1 and the speed becomes 8.4.
    if (grind.activeGrind && grind.activeGrind->useCustomSpeed())
        s = Mathf::Lerp(s, grind.activeGrind->customSpeed(), grind.activeGrind->customSpeedSmoothing() * h);
    // Only the magnitude survives; the direction is replaced by the rail's forward, so GrindTrack
    // should have refreshed the orientation beforehand.
    velocity = (grind.orientation * Vector::forward) * s;
}

// Leaves the grounded flag alone, so a caller that wants the board airborne must call Unground as
// well. The rail's up is saved as the surface normal being left.
void SkateController::EndGrindMode()
{
    grind.dismountTime = Now();
    ungroundSurfaceNormal = grind.orientation * Vector::up;
    if (tricks)
        tricks->ClearTrickInput();
    if (board)
        board->StopSparks();
    onGrind.Invoke(false);
}

void SkateController::DismountGrind()
{
    // Ending the grind first means onGrind reports false before the grounded listeners hear of the
    // take-off.
    EndGrindMode();
    Unground();
}

void SkateController::CompleteGrind()
{
    EndGrindMode();
    Unground();
}

void SkateController::CheckKorvanLimits()
{
    // Losing the ground during a skid crashes at once, without waiting for SKID_DURATION.
    if (!isGrounded_) {
        if (isSkiddingOut_)
            Crash(CrashType::Skid);
        return;
    }
    // Tests the board's own up direction against the slope limit; on a rail both this and the skid
    // test are skipped.
    if (!isGrinding() && !isSkatableSlope(xForm->up())) {
        Crash(CrashType::Environment);
        return;
    }
    if (isGrinding())
        return;
    if (!isSkiddingOut_) {
        if (sectionForwardOffset > cfg().turnCrashThreshold) {
            const float speed = Vector::Magnitude(velocity);
            // Bends the velocity part of the way towards the section's direction at the same
            // speed, then flattens it onto the ground so the skid does not lift off or dig in.
            velocity = Vector::ProjectOnPlane(
                Vector::Slerp(velocity, sectionForward_ * speed, SKID_SECTION_FORWARD_BIAS), groundNormal);
            // Gives 1 when the section runs off to the board's left, and -1 when it lies to the
            // right or straight along.
            skidDirection = Vector::Dot(xForm->right(), sectionForward_) < 0.0f ? 1 : -1;
            // From here the turn offset is no longer looked at: the checks that follow only wait
            // for SKID_DURATION to pass and then crash.
            isSkiddingOut_ = true;
            skidStartTime = Now();
            onSkidOut.Invoke();
        }
    } else if (Now() - skidStartTime >= SKID_DURATION) {
        Crash(CrashType::Skid);
    }
}

} // namespace korvan
