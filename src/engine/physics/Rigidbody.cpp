/*
 * Keeps a body's settings in plain fields and passes changes on to the physics world and the
 * Bullet body when they exist, so the setters also work before registration. Lasting forces add up
 * in pendingForce_ and pendingTorque_ for the next step. Instant ones go through SetVelocity and
 * SetAngularVelocity, which apply the frozen axes and wake the body. Moves of a kinematic body are
 * only recorded here, as a start and a target pose for the world to carry out.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

using namespace physics_detail;

namespace {

// Catches NaN as well as infinities; either one, once in a velocity or a summed force, would
// survive every later addition.
bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Frozen axes keep no velocity.
glm::vec3 LinearMask(RigidbodyConstraints c) {
    // A factor of 0 or 1 for each world axis: with only FreezePositionY set the mask is (1, 0, 1),
    // and a velocity of (3, 2, 5) becomes (3, 0, 5).
    return glm::vec3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                     HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                     HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f);
}

glm::vec3 AngularMask(RigidbodyConstraints c) {
    return glm::vec3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                     HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                     HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f);
}

} // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // Destruction can come while the body is still registered, so leaving the world is handled
    // here as well as in OnDisable.
    if (world_ != nullptr) {
        world_->RemoveBody(*this);
    }
}

void Rigidbody::OnEnable() {
    // Without a world the body stays unregistered, and the setters go on storing values in the
    // fields.
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject()->scene(), true)) {
        world->AddBody(*this);
    }
}

void Rigidbody::OnDisable() {
    if (world_ != nullptr) {
        world_->RemoveBody(*this);
    }
}

void Rigidbody::SetMass(float mass) {
    // NaN and infinity fall back to 1. The floor turns 0 or -5 into 1e-7, so that AddForce can
    // divide an impulse by the mass.
    mass_ = std::isfinite(mass) ? std::max(1e-7f, mass) : 1.0f;
    if (world_ != nullptr) {
        world_->UpdateMassProperties(*this);
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (isKinematic_ == kinematic) {
        return;
    }
    isKinematic_ = kinematic;
    // A move still waiting belongs to the old mode; if kept, it would start from an outdated pose
    // once the body is kinematic again.
    hasMoveTarget_ = false;
    if (world_ != nullptr) {
        world_->RefreshBody(*this);
        // Pairs wanted or not depend on it.
        world_->RefreshProxy(body_.get());
    }
}

void Rigidbody::SetUseGravity(bool useGravity) {
    useGravity_ = useGravity;
    if (world_ != nullptr) {
        world_->RefreshBody(*this);
    }
}

void Rigidbody::SetDetectCollisions(bool detect) {
    if (detectCollisions_ == detect) {
        return;
    }
    detectCollisions_ = detect;
    if (world_ != nullptr) {
        world_->RefreshBody(*this);
        world_->RefreshProxy(body_.get());
    }
}

glm::vec3 Rigidbody::velocity() const {
    if (!body_) {
        return velocity_;
    }
    // A dynamic body at rest reports zero whatever Bullet still stores. Kinematic bodies skip this
    // test, as their activation state says nothing about their motion.
    if (!isKinematic_ && !body_->isActive()) {
        return glm::vec3(0.0f);
    }
    return ToGlm(body_->getLinearVelocity());
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    if (!IsFinite(velocity)) {
        return;
    }
    // Masked before it is stored, so neither the field nor the Bullet body gains speed along a
    // frozen axis. A kinematic body takes the value into the field only.
    velocity_ = velocity * LinearMask(constraints_);
    if (body_ && !isKinematic_) {
        body_->setLinearVelocity(ToBt(velocity_));
        // Setting zero doesn't wake a sleeping body, so code that stops a body every frame still
        // lets it rest.
        if (velocity_ != glm::vec3(0.0f)) {
            body_->activate(true);
        }
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (!body_) {
        return angularVelocity_;
    }
    if (!isKinematic_ && !body_->isActive()) {
        return glm::vec3(0.0f);
    }
    return ToGlm(body_->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const glm::vec3& angularVelocity) {
    if (!IsFinite(angularVelocity)) {
        return;
    }
    glm::vec3 w = angularVelocity * AngularMask(constraints_);
    // Measured after masking, so spin about a frozen axis doesn't use up the limit. Scaling the
    // whole vector keeps the axis of rotation: with a limit of 7, (0, 14, 0) has length 14, is
    // scaled by 0.5 and becomes (0, 7, 0).
    const float spin = glm::length(w);
    if (spin > maxAngularVelocity_ && spin > 0.0f) {
        w *= maxAngularVelocity_ / spin;
    }
    angularVelocity_ = w;
    if (body_ && !isKinematic_) {
        body_->setAngularVelocity(ToBt(w));
        if (w != glm::vec3(0.0f)) {
            body_->activate(true);
        }
    }
}

void Rigidbody::SetMaxAngularVelocity(float maxAngularVelocity) {
    // The present spin is left as it is, even if it exceeds the new limit. NaN and infinity
    // restore the default.
    maxAngularVelocity_ = std::isfinite(maxAngularVelocity) ? std::max(0.0f, maxAngularVelocity) : 7.0f;
}

void Rigidbody::SetDrag(float drag) { drag_ = std::isfinite(drag) ? std::max(0.0f, drag) : 0.0f; }

void Rigidbody::SetAngularDrag(float angularDrag) {
    angularDrag_ = std::isfinite(angularDrag) ? std::max(0.0f, angularDrag) : 0.0f;
}

// With a body, the centre in use may have been worked out from the colliders; before that, only
// the set value, or zero, is known.
glm::vec3 Rigidbody::centerOfMass() const { return body_ ? comInUse_ : centerOfMass_; }

void Rigidbody::SetCenterOfMass(const glm::vec3& localCenter) {
    if (!IsFinite(localCenter)) {
        return;
    }
    centerOfMass_ = localCenter;
    centerOfMassSet_ = true;
    if (world_ != nullptr) {
        world_->UpdateMassProperties(*this);
    }
}

void Rigidbody::ResetCenterOfMass() {
    // The flag is what tells an unset centre from one set on purpose to zero.
    centerOfMassSet_ = false;
    centerOfMass_ = glm::vec3(0.0f);
    if (world_ != nullptr) {
        world_->UpdateMassProperties(*this);
    }
}

glm::vec3 Rigidbody::worldCenterOfMass() const { return position() + rotation() * centerOfMass(); }

glm::vec3 Rigidbody::inertiaTensor() const { return inertia_; }

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    velocity_ *= LinearMask(constraints);
    angularVelocity_ *= AngularMask(constraints);
    if (world_ != nullptr) {
        world_->RefreshBody(*this);
        if (body_ && !isKinematic_) {
            // The simulation has changed Bullet's velocities since the fields were last set, so
            // they are masked in place; copying the fields over them would bring back old motion.
            body_->setLinearVelocity(body_->getLinearVelocity() * ToBt(LinearMask(constraints)));
            body_->setAngularVelocity(body_->getAngularVelocity() * ToBt(AngularMask(constraints)));
        }
    }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    collisionDetectionMode_ = mode;
    if (world_ != nullptr) {
        world_->RefreshBody(*this);
    }
}

glm::vec3 Rigidbody::position() const {
    if (!body_) {
        return transform()->position();
    }
    glm::vec3 p;
    glm::quat q;
    world_->BodyPose(*this, p, q);
    return p;
}

glm::quat Rigidbody::rotation() const {
    if (!body_) {
        return transform()->rotation();
    }
    glm::vec3 p;
    glm::quat q;
    world_->BodyPose(*this, p, q);
    return q;
}

void Rigidbody::SetPosition(const glm::vec3& position) {
    if (!IsFinite(position)) {
        return;
    }
    // A waiting kinematic move is dropped, or the next step would carry the body off to the old
    // target. The transform has to be written before the world is called, because the body is then
    // placed from it.
    hasMoveTarget_ = false;
    transform()->SetPosition(position);
    if (world_ != nullptr) {
        world_->PlaceBodyFromTransform(*this, false);
        world_->RefreshSyncedMatrices(*this);
    }
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
    hasMoveTarget_ = false;
    // Normalised because a quaternion multiplied up over many frames drifts from unit length and
    // would no longer be a pure rotation.
    transform()->SetRotation(glm::normalize(rotation));
    if (world_ != nullptr) {
        world_->PlaceBodyFromTransform(*this, false);
        world_->RefreshSyncedMatrices(*this);
    }
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    if (!IsFinite(position)) {
        return;
    }
    if (!isKinematic_ || !body_) {
        SetPosition(position);
        return;
    }
    // Only the first move since the last one ended records the start pose. The rotation target
    // begins as the current rotation, so moving the position alone doesn't turn the body. If
    // MoveRotation follows, it finds the flag set and replaces just the rotation, and both become
    // one move.
    if (!hasMoveTarget_) {
        moveStartPosition_ = this->position();
        moveStartRotation_ = rotation();
        moveTargetRotation_ = moveStartRotation_;
    }
    moveTargetPosition_ = position;
    hasMoveTarget_ = true;
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    if (!isKinematic_ || !body_) {
        SetRotation(rotation);
        return;
    }
    // Mirrors MovePosition: the position target begins at the current position, unless a move
    // already waiting has set one.
    if (!hasMoveTarget_) {
        moveStartPosition_ = position();
        moveStartRotation_ = this->rotation();
        moveTargetPosition_ = moveStartPosition_;
    }
    moveTargetRotation_ = glm::normalize(rotation);
    hasMoveTarget_ = true;
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic_ || !IsFinite(force)) {
        return;
    }
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += force;
        break;
    case ForceMode::Acceleration:
        // Scaled to a force so both lasting modes share one sum: at mass 2, an acceleration of 3
        // adds a force of 6.
        pendingForce_ += force * mass_;
        break;
    case ForceMode::Impulse:
        // Builds on velocity() because the field can lag behind the simulated body. At mass 2, an
        // impulse of 6 adds a speed of 3. SetVelocity does the waking, so the activation below is
        // skipped.
        SetVelocity(velocity() + force / mass_);
        return;
    case ForceMode::VelocityChange:
        SetVelocity(velocity() + force);
        return;
    }
    if (body_) {
        // A sleeping body isn't integrated, so the summed force would have no effect until
        // something else woke it.
        body_->activate(true);
    }
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (isKinematic_ || !IsFinite(torque)) {
        return;
    }
    // The inertia in world axes, for the instant modes.
    auto inverseInertiaTimes = [&](const glm::vec3& t) {
        if (body_) {
            return ToGlm(body_->getInvInertiaTensorWorld() * ToBt(t));
        }
        // Before there is a Bullet body, only the inertia diagonal is at hand; the floor keeps a
        // zero entry from dividing by zero.
        return t / glm::max(inertia_, glm::vec3(1e-9f));
    };
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += torque;
        break;
    case ForceMode::Acceleration: {
        // Torque = I × angular acceleration, in world axes.
        const glm::quat q = rotation();
        // The diagonal holds only in the object's axes, so the acceleration is turned into them,
        // scaled axis by axis and turned back. With inertia (1, 2, 3), a local acceleration of (0,
        // 4, 0) takes a torque of (0, 8, 0).
        const glm::vec3 local = glm::inverse(q) * torque;
        pendingTorque_ += q * (local * inertia_);
        break;
    }
    case ForceMode::Impulse:
        SetAngularVelocity(angularVelocity() + inverseInertiaTimes(torque));
        return;
    case ForceMode::VelocityChange:
        SetAngularVelocity(angularVelocity() + torque);
        return;
    }
    if (body_) {
        body_->activate(true);
    }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
    if (isKinematic_ || !IsFinite(force) || !IsFinite(position)) {
        return;
    }
    const glm::vec3 arm = position - worldCenterOfMass();
    AddForce(force, mode);
    // Only the part of the force across the arm turns the body: a force of (0, 0, 10) at an arm of
    // (2, 0, 0) gives (0, -20, 0), while one along the arm gives zero.
    const glm::vec3 torque = glm::cross(arm, force);
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Impulse:
        AddTorque(torque, mode);
        break;
    case ForceMode::Acceleration:
        // Here the cross product is per unit of mass, so the mass makes it a true torque. Passing
        // the mode on unchanged would make AddTorque read it as an angular acceleration and ignore
        // how the mass is spread.
        AddTorque(torque * mass_, ForceMode::Force);
        break;
    case ForceMode::VelocityChange:
        AddTorque(torque * mass_, ForceMode::Impulse);
        break;
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (isKinematic_ || !std::isfinite(explosionForce) || !IsFinite(explosionPosition)) {
        return;
    }
    const glm::vec3 centre = worldCenterOfMass();
    Bounds box;
    bool hasBox = false;
    for (const Collider* c : colliders_) {
        const Bounds b = c->bounds();
        // The first box is copied, since growing a default Bounds could count space the body
        // doesn't fill. A body without colliders is measured to its centre of mass.
        if (!hasBox) {
            box = b;
            hasBox = true;
        } else {
            box.Encapsulate(b);
        }
    }
    const glm::vec3 nearest = hasBox ? box.ClosestPoint(explosionPosition) : centre;
    const float distance = glm::length(nearest - explosionPosition);
    float strength = explosionForce;
    if (explosionRadius > 0.0f) {
        if (distance > explosionRadius) {
            return;
        }
        // With a force of 100 and a radius of 10, a distance of 4 leaves 60; at exactly 10 nothing
        // is left.
        strength *= 1.0f - distance / explosionRadius;
    }
    // Lowering the origin tilts the push without changing the strength found above. For a blast at
    // the origin, a centre at (3, 0, 0) and a modifier of 4, the offset is (3, 4, 0) and the
    // direction (0.6, 0.8, 0).
    const glm::vec3 from = explosionPosition - glm::vec3(0.0f, upwardsModifier, 0.0f);
    glm::vec3 direction = centre - from;
    const float length = glm::length(direction);
    // When the centre lies on the lowered origin there is no direction to normalise, so the push
    // goes straight up.
    direction = length > 1e-6f ? direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForce(direction * strength, mode);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& worldPoint) const {
    // The turning part grows with the distance from the centre of mass: a spin of (0, 0, 2) at an
    // offset of (3, 0, 0) adds (0, 6, 0).
    return velocity() + glm::cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

bool Rigidbody::IsSleeping() const {
    if (!body_ || isKinematic_) {
        return false;
    }
    return body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (!body_ || isKinematic_) {
        return;
    }
    // Cleared first, so that waking later doesn't resume the old motion.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_) {
        // The forced form also activates kinematic bodies, which Bullet otherwise skips.
        body_->activate(true);
    }
}

// Initialising this constant runs the registration before the component is looked up by name; the
// comma expression discards the call's result and yields true.
const bool registeredByName = (ComponentRegistry::Register<Rigidbody>("Rigidbody"), true);

} // namespace engine
