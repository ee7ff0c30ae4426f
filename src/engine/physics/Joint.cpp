/*
 * Connects a joint component to its physics world: enabling hands it over, while disabling or
 * destroying it takes it out again. The setters store a value and have the world rebuild the
 * constraint, as DestroyJoint followed by TryBuildJoint. Clearing hasConnectedFrame_ before that
 * marks the stored connected-side frame as out of date.
 */
#include "engine/physics/Joint.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Joint::Joint() = default;

Joint::~Joint() {
    if (world_ != nullptr) {
        world_->RemoveJoint(*this);
    }
}

void Joint::OnEnable() {
    // Once broken, a joint stays out of the world even if its component is enabled again.
    if (broken_) {
        return;
    }
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject()->scene(), true)) {
        world->AddJoint(*this);
    }
}

void Joint::OnDisable() {
    if (world_ != nullptr) {
        world_->RemoveJoint(*this);
    }
}

// Does nothing until a constraint exists, so the setters may be called before the joint takes
// hold.
void Joint::SettingsChanged() {
    if (world_ != nullptr && constraint_) {
        world_->DestroyJoint(*this);
        world_->TryBuildJoint(*this);
    }
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connectedBody_ = Ref<Rigidbody>(body);
    hasConnectedFrame_ = false;
    // Needs no existing constraint, unlike SettingsChanged: a joint still waiting to take hold
    // gets a try with the new body.
    if (world_ != nullptr) {
        world_->DestroyJoint(*this);
        world_->TryBuildJoint(*this);
    }
}

void Joint::SetAnchor(const glm::vec3& anchor) {
    anchor_ = anchor;
    if (autoConfigureConnectedAnchor_) {
        hasConnectedFrame_ = false;
    }
    SettingsChanged();
}

void Joint::SetAxis(const glm::vec3& axis) {
    axis_ = axis;
    hasConnectedFrame_ = false;
    SettingsChanged();
}

void Joint::SetAutoConfigureConnectedAnchor(bool automatic) { autoConfigureConnectedAnchor_ = automatic; }

void Joint::SetConnectedAnchor(const glm::vec3& anchor) {
    connectedAnchor_ = anchor;
    if (!autoConfigureConnectedAnchor_) {
        hasConnectedFrame_ = false;
        SettingsChanged();
    }
}

void Joint::SetBreakForce(float force) {
    // NaN keeps the old limit; infinity, the default, is accepted.
    breakForce_ = std::isnan(force) ? breakForce_ : force;
    SettingsChanged();
}

void Joint::SetBreakTorque(float torque) {
    breakTorque_ = std::isnan(torque) ? breakTorque_ : torque;
    SettingsChanged();
}

void Joint::SetEnableCollision(bool enable) {
    enableCollision_ = enable;
    SettingsChanged();
}

} // namespace engine
