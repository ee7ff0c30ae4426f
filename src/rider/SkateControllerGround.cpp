// The board controller's ground contact: the two truck rays, the ground
// check, the snap that keeps a grounded board on the surface, the landing
// and the grounded flag.
#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Time.h"
#include "engine/base/Vector.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"
#include "rider/ISkateBoard.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector;

// Casts along the board's own down direction, not the world's, so the reading follows the board on
// slopes.
SkateController::TruckProbe SkateController::ProbeTruck(float truckOffset) const
{
    const glm::vec3 p = xForm->position();
    const glm::quat q = xForm->rotation();
    const glm::vec3 f = q * Vector::forward;
    const glm::vec3 u = q * Vector::up;
    // Starting raycastOffset higher lets a truck level with the surface, or slightly sunk into it,
    // still hit; the ray is lengthened by the same amount to keep its reach.
    const glm::vec3 origin = p + f * truckOffset + u * raycastOffset;
    TruckProbe probe;
    probe.hit = engine::Physics::Raycast(origin, q * Vector::down, probe.info, cfg().groundRaycastDistance + raycastOffset,
                                         environmentMask, engine::QueryTriggerInteraction::Ignore);
    if (probe.hit) {
        // Takes off the raised start and the truck's height, leaving the gap under the truck: a
        // hit at 0.62 with an offset of 0.5 and a truck height of 0.1 leaves 0.02. A sunken truck
        // gives a negative distance.
        probe.distance = probe.info.distance - raycastOffset - (board ? board->truckHeight() : 0.0f);
        probe.near = probe.distance <= cfg().ungroundDistance;
    }
    return probe;
}

void SkateController::ProbeTrucks(TruckProbe& front, TruckProbe& rear) const
{
    front = ProbeTruck(board ? board->frontTruckOffset() : 0.0f);
    rear = ProbeTruck(board ? board->rearTruckOffset() : 0.0f);
}

// The limit itself still counts as skatable.
bool SkateController::isSkatableSlope(const glm::vec3& normal) const
{
    return Vector::Angle(normal, Vector::up) <= cfg().maxWallSlope;
}

// Refreshes the ground normal and distance from both trucks, then either lets a grounded board
// leave the surface or lands an airborne one through Ground.
void SkateController::CheckGround(float h)
{
    TruckProbe front, rear;
    ProbeTrucks(front, rear);
    groundDistance = std::min(front.distance, rear.distance);
    const glm::vec3 oldNormal = groundNormal;
    glm::vec3 normal;
    // A lone hit supplies the normal, and no hit means level ground. When both hit but one is out
    // of reach, the other's normal is used.
    if (front.hit != rear.hit) {
        normal = front.hit ? front.info.normal : rear.info.normal;
    } else if (!front.hit) {
        normal = Vector::up;
    } else if (!front.near || !rear.near) {
        normal = !front.near ? rear.info.normal : front.info.normal;
    } else {
        // With both trucks near, the normal comes from the line between the contacts, so the board
        // bridges a crease instead of following either face.
        normal = Vector::Cross(Vector::Normalize(front.info.point - rear.info.point), xForm->rotation() * Vector::right);
    }
    // A surface too steep to skate is treated as level, so a wall under a truck does not tilt the
    // ground normal.
    groundNormal = isSkatableSlope(normal) ? normal : Vector::up;

    if (isGrounded_) {
        // One truck in reach is enough to stay grounded. The normal saved on entry is recorded as
        // the surface left, because groundNormal has already been overwritten.
        if (!front.near && !rear.near) {
            ungroundSurfaceNormal = oldNormal;
            Unground();
            return;
        }
        groundDistance = 0.0f;
        return;
    }
    // A truck resting on the surface measures zero give or take rounding.
    constexpr float TOUCH = 1e-4f;
    if (!(front.distance <= TOUCH || rear.distance <= TOUCH))
        return;
    // A rising board is still taking off and must not be grounded again at once. With an air trick
    // held no landing happens here; OnControllerColliderHit turns that contact into a crash.
    if (velocity.y > 0.0f || isHoldingAirTrick())
        return;
    // The front truck is preferred, but if its surface is too steep the rear one may still land
    // the board. When neither qualifies the board stays airborne.
    if (front.hit && front.distance <= TOUCH && isSkatableSlope(front.info.normal))
        Ground(front.info.normal, h);
    else if (rear.hit && rear.distance <= TOUCH && isSkatableSlope(rear.info.normal))
        Ground(rear.info.normal, h);
    if (isGrounded_)
        groundDistance = 0.0f;
}

// Takes radians. The value is stored even without a boardRoot, as SnapToGround eases from it on
// the next call.
void SkateController::SetBoardRoll(float roll)
{
    boardRoll = roll;
    if (boardRoot)
        boardRoot->SetLocalRotation(Quaternion::AngleAxis(boardRoll * Mathf::Rad2Deg, Vector::forward));
}

// Places the board on the surface its trucks can reach and turns it to match: position is set at
// once, while rotation and board roll are eased by h.
void SkateController::SnapToGround(float h)
{
    if (bGhost())
        return;
    fallDirection_ = 0.0f;
    TruckProbe front, rear;
    ProbeTrucks(front, rear);
    const glm::quat q = xForm->rotation();
    const glm::vec3 f = q * Vector::forward;
    glm::quat target;
    if (front.near && rear.near) {
        const glm::vec3 mean = (rear.info.normal + front.info.normal) / 2.0f;
        // Trucks at one point (a board without a wheelbase) give no slope
        // of their own: the board's heading over the mean surface stands in.
        const glm::vec3 span = front.info.point - rear.info.point;
        const glm::vec3 along = Vector::Magnitude(span) > 1e-4f ? Vector::Normalize(span)
                                                                : Vector::Normalize(Vector::ProjectOnPlane(f, mean));
        // The side vector is kept horizontal, so the normal built from it holds only the slope
        // along the board; the sideways slope is handled as roll.
        const glm::vec3 side = Vector::Normalize(Vector::Cross(Vector::up, along));
        groundNormal = Vector::Normalize(Vector::Cross(along, side));
        // Sideways slope as an angle: a surface tilted 10 degrees towards the side vector gives a
        // dot product of about 0.17, so the roll eases towards -10 degrees. The clamp keeps
        // rounding from pushing asin outside its domain.
        const float a = std::asin(Mathf::Clamp(Vector::Dot(side, mean), -1.0f, 1.0f));
        SetBoardRoll(Mathf::Lerp(boardRoll, -a, cfg().boardRollRate * h));
        const float truckHeight = board ? board->truckHeight() : 0.0f;
        const float offsets = board ? board->frontTruckOffset() + board->rearTruckOffset() : 0.0f;
        // The midpoint between the trucks is not the board's origin unless their offsets cancel.
        // With 0.4 in front and -0.3 behind, the midpoint lies 0.05 ahead, and half the sum is
        // taken back along the board.
        const glm::vec3 t = ((front.info.point + groundNormal * truckHeight) + (rear.info.point + groundNormal * truckHeight)) * 0.5f
                            - along * offsets * 0.5f;
        const glm::vec3 riderUp = korvanXf ? korvanXf->up() : Vector::up;
        // A board pushed up by a bump deepens the crouch, and one that drops lets the rider rise.
        // This must precede SetPosition, because it measures the move from the old position.
        crouch += Vector::Dot(t - xForm->position(), riderUp) * h * CROUCH_STRENGTH;
        xForm->SetPosition(t);
        target = Quaternion::LookRotation(along, Vector::up);
    } else if (front.near) {
        target = Quaternion::LookRotation(Vector::ProjectOnPlane(f, front.info.normal), Vector::up);
        // With one truck in reach, the whole board moves along that surface's normal until the gap
        // is closed.
        xForm->SetPosition(xForm->position() - front.info.normal * front.distance);
    } else if (rear.near) {
        target = Quaternion::LookRotation(Vector::ProjectOnPlane(f, rear.info.normal), Vector::up);
        xForm->SetPosition(xForm->position() - rear.info.normal * rear.distance);
    } else {
        // With nothing in reach the board levels out but keeps its heading.
        target = Quaternion::LookRotation(Vector::ProjectOnPlane(f, Vector::up), Vector::up);
    }
    // A negative h asks for the full rotation at once instead of an eased one.
    if (h >= 0.0f)
        xForm->SetRotation(Quaternion::Slerp(q, target, cfg().surfaceAlignmentRate * h));
    else
        xForm->SetRotation(target);
}

// Lands the board by splitting off the velocity that runs into the surface. With velocity (0, -4,
// 10) on level ground the impact is (0, -4, 0), and (0, 0, 10) is left to ride on.
void SkateController::Ground(const glm::vec3& normal, float h)
{
    if (isGrounded_)
        return;
    const glm::vec3 impact = normal * Vector::Dot(velocity, normal);
    SetGrounded(true, impact);
    // Landing with an air trick held crashes before any impact is absorbed. Here tricks is used
    // unchecked, so it must be set whenever isHoldingAirTrick() is true.
    if (isHoldingAirTrick()) {
        tricks->ClearTrickInput();
        Crash(CrashType::LandOnTrick, nullptr);
        return;
    }
    const ITrickController::PerformedTrick* performed = tricks ? tricks->performedTrick() : nullptr;
    if (!(performed && performed->trackFeet)) {
        // A downward impact drives the crouch deeper: an impact.y of -4 adds 4 to crouchVel, and
        // an h of 0.02 lowers the rider by 0.08 straight away. UpdateAnimation later limits and
        // eases it.
        crouchVel -= impact.y;
        crouch += crouchVel * h;
    }
    velocity -= impact;
    if (std::fabs(impact.y) < cfg().softLandThreshold) {
        if (animator)
            animator->SetTrigger(LANDSOFT);
    } else {
        if (animator)
            animator->SetTrigger(LAND);
        // Only a hard landing clears the lean; a soft one lets the rider carry a turn through.
        leanFactor_ = 0.0f;
        leanInput = 0.0f;
    }
}

// Sets the grounded flag and its timestamps before the events fire, so listeners read the new
// state. Repeating the current state does nothing and notifies nobody.
void SkateController::SetGrounded(bool grounded, const glm::vec3& force)
{
    if (isGrounded_ == grounded)
        return;
    const float now = Now();
    // A positive jumpStart marks a jump in progress. Landing clears the mark with -1, so later
    // changes leave jumpEnd alone until another jump sets it.
    if (jumpStart > 0.0f) {
        if (grounded)
            jumpStart = -1.0f;
        jumpEnd = now;
    }
    isGrounded_ = grounded;
    if (grounded)
        lastGroundTime = now;
    else
        lastUngroundTime = now;
    onGrounded.Invoke(grounded, force);
    notifyGrounded.Invoke(*this, grounded);
}

void SkateController::Unground()
{
    if (isGrounded_)
        SetGrounded(false, Vector::zero);
}

} // namespace korvan
