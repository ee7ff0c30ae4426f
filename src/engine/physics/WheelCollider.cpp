/*
 * Turns tyre slip into grip, enters and removes the wheel from the scene's physics world, and
 * reads back the contact, spin and pose.
 */
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
    slip = std::abs(slip);
    float value = 0.0f;
    // Written as a negation so that a NaN slip also lands here and gives no grip.
    if (!(slip > 0.0f)) {
        value = 0.0f;
    } else if (extremumSlip > 0.0f && slip < extremumSlip) {
        // Rising to the extremum with a flat top.
        const float t = slip / extremumSlip;
        // Half the extremum slip already gives 0.75 of the extremum value.
        value = extremumValue * t * (2.0f - t);
    } else if (asymptoteSlip > extremumSlip && slip < asymptoteSlip) {
        const float t = (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
        // Smoothstep, level at both ends, so the curve has no kink. With the default curve, slip
        // 0.6 gives t = 0.5 and a value of 0.75.
        const float s = t * t * (3.0f - 2.0f * t);
        value = extremumValue + (asymptoteValue - extremumValue) * s;
    } else {
        // Also reached straight from the extremum when asymptoteSlip isn't the larger slip.
        value = asymptoteValue;
    }
    return value * stiffness;
}

WheelCollider::~WheelCollider() {
    if (world_ != nullptr) {
        world_->RemoveWheel(*this);
    }
}

void WheelCollider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject()->scene(), true)) {
        world->AddWheel(*this);
    }
}

void WheelCollider::OnDisable() {
    if (world_ != nullptr) {
        world_->RemoveWheel(*this);
    }
}

float WheelCollider::rpm() const { return angularVelocity_ * 60.0f / (2.0f * 3.14159265358979f); }

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
    if (world_ != nullptr) {
        world_->WheelPose(*this, position, rotation);
        return;
    }
    // Outside a world there is no suspension or spin to apply, so the mounting point stands in.
    position = transform()->TransformPoint(center);
    rotation = transform()->rotation();
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // The caller's hit is left untouched when the wheel is in the air.
    if (!grounded_) {
        return false;
    }
    hit = hit_;
    return true;
}

const bool registeredByName = (ComponentRegistry::Register<WheelCollider>("WheelCollider"), true);

} // namespace engine
