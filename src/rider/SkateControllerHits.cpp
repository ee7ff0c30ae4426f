// The board controller's contacts with the world: the look-ahead capsule
// scan of every substep, the character collider's contacts, hazard
// triggers, what each contact does (debris pushed away, a destructible
// broken by the shield, a hazard, a wall glanced off or crashed into) and
// the crash itself.
#include <cmath>

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vector.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/ICrashZone.h"
#include "rider/IDestructible.h"
#include "rider/IPedestrian.h"
#include "rider/ISkateRider.h"
#include "rider/SkateController.h"

namespace korvan {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector;

namespace {

// Both values are velocity changes, independent of mass: at a speed of 10 debris is thrown forward
// at 15 and up at 5.
constexpr float DEBRIS_PUSH = 1.5f;
constexpr float DEBRIS_LIFT = 5.0f;

} // namespace

// Sweeps the rider's capsule along the velocity by the distance covered in t, so a fast board
// finds obstacles before it reaches them: a speed of 10 over 0.02 looks 0.2 units ahead.
void SkateController::HitScan(float t)
{
    if (isCrashed_ || !characterController)
        return;
    const float height = characterController->height();
    const float radius = characterController->radius();
    const glm::vec3 bottom = xForm->TransformPoint(characterController->center()) + Vector::down * (height / 2.0f);
    const glm::vec3 top = bottom + Vector::up * height;
    const float speed = Vector::Magnitude(velocity);
    const int mask = environmentMask | hazardMask | vehicleMask | pedestrianMask;
    const int count = engine::Physics::CapsuleCastNonAlloc(bottom, top, radius, Vector::Normalize(velocity), scanResults,
                                                           speed * t, mask, engine::QueryTriggerInteraction::Ignore);
    // ProcessHit may crash the rider, and the loop then stops so that the remaining hits do not
    // act on a finished run.
    for (int i = 0; i < count && !isCrashed_; ++i) {
        const engine::RaycastHit& hit = scanResults[static_cast<size_t>(i)];
        if (hit.point == Vector::zero || !hit.collider)
            continue;
        engine::GameObject* object = hit.collider->gameObject();
        // Environment contact this low is the ground underfoot, not a wall. With the bottom at 0
        // and a radius of 0.3, a hit at 0.25 is skipped and one at 0.4 is processed.
        if (InMask(environmentMask, object) && hit.point.y < bottom.y + radius)
            continue;
        ProcessHit(hit.point, hit.normal, hit.rigidbody(), object, hit.collider);
    }
}

// Sorts the collider's contacts: environment below the lower cap's centre is ground, and
// everything else goes to ProcessHit.
void SkateController::OnControllerColliderHit(const engine::ControllerColliderHit& hit)
{
    engine::GameObject* object = hit.gameObject();
    if (!object || !characterController)
        return;
    if (InMask(environmentMask, object)) {
        // Distance from the capsule's centre to the centre of its lower cap: a height of 1.8 and a
        // radius of 0.3 give 0.6.
        const float half = characterController->height() / 2.0f - characterController->radius();
        const glm::vec3 bottomCentre = xForm->TransformPoint(characterController->center() + Vector::down * half);
        if (hit.point.y < bottomCentre.y) {
            // Touching the ground is harmless unless an air trick is still held.
            if (isHoldingAirTrick())
                Crash(CrashType::LandOnTrick, object);
            return;
        }
    }
    ProcessHit(hit.point, hit.normal, hit.rigidbody(), object, hit.collider);
}

void SkateController::OnTriggerEnter(engine::Collider& other)
{
    engine::GameObject* object = other.gameObject();
    if (!enableHazards || !InMask(hazardMask, object))
        return;
    Crash(CrashType::Hazard, object);
    if (AudioManager::instance)
        AudioManager::instance->PlaySoundEffect(SoundType::HitFlesh, true, false, xForm);
}

// Decides what a contact does, first match wins: debris, shielded destructible, hazard, then wall.
// The order matters, as an object may fit several of these. Riders that are not the player and
// inactive objects are ignored.
void SkateController::ProcessHit(const glm::vec3& point, const glm::vec3& normal, engine::Rigidbody* attachedRigidbody,
                                 engine::GameObject* collisionObject, engine::Collider* colliderObject)
{
    if (!korvan || !korvan->isPlayer() || !collisionObject || !collisionObject->activeInHierarchy())
        return;
    if (InMask(debrisMask, collisionObject)) {
        if (attachedRigidbody && !attachedRigidbody->isKinematic()) {
            // Stopping the piece first makes the push the same however it was moving before.
            attachedRigidbody->SetVelocity(Vector::zero);
            attachedRigidbody->AddForceAtPosition(velocity * DEBRIS_PUSH, point, engine::ForceMode::VelocityChange);
            attachedRigidbody->AddForce(Vector::up * DEBRIS_LIFT, engine::ForceMode::VelocityChange);
            // Pairs the rider with this piece as non-colliding, so debris already knocked away
            // cannot block the board. Kinematic debris is not pushed and keeps its collision.
            if (characterController && colliderObject)
                engine::Physics::IgnoreCollision(characterController, colliderObject);
        }
        return;
    }
    // Tested before hazards, so a shielded rider breaks a destructible hazard instead of crashing
    // into it.
    if (isShielded && colliderObject) {
        if (auto* destructible = colliderObject->gameObject()->GetComponentInParent<IDestructible>()) {
            destructible->Destruct(velocity);
            return;
        }
    }
    if (enableHazards && InMask(hazardMask, collisionObject)) {
        Crash(CrashType::Hazard, collisionObject);
        return;
    }
    if (!InMask(environmentMask, collisionObject))
        return;
    const glm::quat q = xForm->rotation();
    const glm::vec3 u = q * Vector::up;
    const glm::vec3 f = q * Vector::forward;
    // Flattens the wall's normal into the board's plane, so a leaning wall is judged only by its
    // direction across the ride.
    const glm::vec3 w = Vector::Normalize(Vector::ProjectOnPlane(normal, u));
    glm::vec3 tangent = Vector::Cross(w, u);
    // The wall's direction can point either way; the one closer to the board's heading is kept, so
    // the angle below runs from 0 for a graze to 90 for a head-on hit.
    if (Vector::Dot(f, tangent) < 0.0f)
        tangent = -tangent;
    const float angle = Vector::Angle(f, tangent);
    // While skidding out, even a graze is a crash.
    if (isSkiddingOut_ || angle > cfg().maxWallHitAngle) {
        Crash(CrashType::Environment, collisionObject);
        return;
    }
    // The signed turn from the heading to the wall's direction, about the board's up.
    const float s = std::atan2(Vector::Dot(u, Vector::Cross(f, tangent)), Vector::Dot(f, tangent)) * Mathf::Rad2Deg;
    // Turns past parallel by the rebound angle so the board leaves the wall: heading in at 20
    // degrees with a rebound of 5 turns it by 25.
    const glm::quat rebound = Quaternion::AngleAxis(s + Mathf::Sign(s) * cfg().enviornmentReboundAngle, u);
    if (!bGhost())
        xForm->SetRotation(q * rebound);
    // In the air the velocity has to be turned along with the board; on the ground it is left
    // unchanged here.
    if (!isGrounded_)
        velocity = rebound * velocity;
}

// Ends the ride once: while isCrashed_ is set, further calls return at the top. God mode blocks it
// altogether.
void SkateController::Crash(CrashType type, engine::GameObject* entity)
{
    if (isGodMode || isCrashed_)
        return;
    // A ghost is never marked as crashed here, yet the effects that follow still run for it.
    if (!bGhost())
        SetCrashed(true);
    // Scaled before onCrash fires, so listeners receive the reduced velocity.
    velocity *= CRASH_VELOCITY_SCALE;
    if (characterController)
        characterController->SetEnabled(false);
    if (tricks)
        tricks->AbortAll();
    // What was hit can override the caller's type: a crash zone comes first, then the vehicle
    // mask, then the pedestrian mask. With none of these, or no entity, the type passed in stands.
    if (entity) {
        if (auto* zone = entity->GetComponentInParent<ICrashZone>()) {
            type = zone->crashType();
        } else if (InMask(vehicleMask, entity)) {
            type = CrashType::Vehicle;
        } else if (InMask(pedestrianMask, entity)) {
            type = CrashType::Pedestrian;
            auto* pedestrian = entity->GetComponentInParent<IPedestrian>();
            // Focuses on the pedestrian's head when there is one, otherwise on the object that was
            // hit.
            engine::Transform* focus = pedestrian && pedestrian->head() ? pedestrian->head() : entity->transform();
            setCrashObject.Invoke(focus);
        }
    }
    if (AudioManager::instance)
        AudioManager::instance->PlayOutro(true);
    // The run's crash list is the player's; a replay-driven rider's crash
    // is not one of its crashes.
    if (!bGhost())
        GameData::crashTypes.push_back(type);
    // Fired last, once the type is final and the collider and tricks have been shut down.
    onCrash.Invoke(*this, velocity, type, entity);
}

// The flag is set before the grind ends, so onGrind listeners already see the crash. Only the
// grind is closed; the grounded flag stays as it was.
void SkateController::SetCrashed(bool value)
{
    isCrashed_ = value;
    if (value && isGrinding())
        EndGrindMode();
    onCrashSet.Invoke(*this, value);
}

} // namespace korvan
