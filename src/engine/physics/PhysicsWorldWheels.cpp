/*
 * Ties wheels to bodies and simulates each as a ray cast down its suspension, with no Bullet shape
 * of its own. AddWheel finds the body and stores the wheel's pose relative to it; SimulateWheel
 * starts from that pose, finds the ground, pushes the body at the contact point and records
 * contact and spin, from which WheelPose derives where the wheel appears. A wheel may be
 * registered without a body, but SimulateWheel needs one that has its Bullet body.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------------------
// Wheels.

void PhysicsWorld::AddWheel(WheelCollider& wheel) {
    // A wheel belongs to one world at a time; it has to be removed before it can join another.
    if (wheel.world_ != nullptr) {
        return;
    }
    wheel.world_ = this;
    wheels_.push_back(&wheel);
    wheel.body_ = FindRegisteredBody(wheel.transform(), this);
    if (wheel.body_ != nullptr) {
        wheel.body_->wheels_.push_back(&wheel);
        RelativePose(wheel.transform(), wheel.body_->transform(), wheel.center, wheel.bodyLocalPosition_,
                     wheel.bodyLocalRotation_);
    }
    // Starts as if hanging free: no compression, and the ground a full ray length away.
    wheel.compression_ = 0.0f;
    wheel.hitDistance_ = wheel.suspensionDistance + wheel.radius;
}

void PhysicsWorld::RemoveWheel(WheelCollider& wheel) {
    if (wheel.world_ != this) {
        return;
    }
    if (wheel.body_ != nullptr) {
        EraseOne(wheel.body_->wheels_, &wheel);
    }
    wheel.body_ = nullptr;
    wheel.grounded_ = false;
    wheel.world_ = nullptr;
    EraseOne(wheels_, &wheel);
    // Comes last, once the wheel has left both lists.
    ReleaseIfEmpty();
}

void PhysicsWorld::WheelPose(const WheelCollider& w, glm::vec3& position, glm::quat& rotation) const {
    // With no simulated body to follow, the wheel hangs at full length below its transform,
    // without steering or spin.
    if (w.body_ == nullptr || !w.body_->body_) {
        position = w.transform()->TransformPoint(w.center) - w.transform()->up() * w.suspensionDistance;
        rotation = w.transform()->rotation();
        return;
    }
    glm::vec3 bodyPosition;
    glm::quat bodyRotation;
    BodyPose(*w.body_, bodyPosition, bodyRotation);
    const glm::quat wheelRotation = bodyRotation * w.bodyLocalRotation_;
    const glm::vec3 top = bodyPosition + bodyRotation * w.bodyLocalPosition_;
    const glm::vec3 down = wheelRotation * glm::vec3(0, -1, 0);
    // The hit distance runs from the suspension's top to the ground, and the hub sits one radius
    // above that: 0.5 with a radius of 0.3 puts it 0.2 down.
    const float extension = w.grounded_ ? std::max(0.0f, w.hitDistance_ - w.radius) : w.suspensionDistance;
    position = top + down * extension;
    // Read from the right: the wheel spins about its axle, is then steered about its up axis and
    // last turned with the body. Another order would tilt the axle as it spins.
    rotation = wheelRotation * glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0, 1, 0)) *
               glm::angleAxis(w.spinAngle_, glm::vec3(1, 0, 0));
}

void PhysicsWorld::SimulateWheel(WheelCollider& w, float h) {
    Rigidbody& body = *w.body_;
    btRigidBody& rb = *body.body_;
    const btTransform& pose = rb.getWorldTransform();
    const glm::quat bodyRotation = SafeNormalize(ToGlm(pose.getRotation()));
    const glm::vec3 comLocal = ToGlm(pose.getOrigin());
    // Bullet places a body by its centre of mass, while bodyLocalPosition_ is measured from the
    // object's origin, so the offset is taken off first.
    const glm::vec3 objectLocal = comLocal - bodyRotation * body.comInUse_;
    const glm::quat wheelRotation = bodyRotation * w.bodyLocalRotation_;
    const glm::vec3 top = objectLocal + bodyRotation * w.bodyLocalPosition_;
    const glm::vec3 up = wheelRotation * glm::vec3(0, 1, 0);
    const float rayLength = std::max(1e-4f, w.suspensionDistance + w.radius);

    QueryOptions options;
    options.hitTriggers = false;
    options.layerMask = Physics::GetLayerCollisionMask(w.gameObject()->layer());
    const Rigidbody* own = &body;
    // Leaves out the vehicle's own colliders, following ones included, which the ray could
    // otherwise take for ground.
    const Filter filter = [own](const Collider& c) { return Impl::OwnerBody(c) != own; };
    options.filter = &filter;
    const btVector3 from = ToBt(top);
    const btVector3 to = ToBt(top - up * rayLength);
    Impl::RayCollector collector(*this, options, from, to, nullptr);
    impl_->world.rayTest(from, to, collector);

    if (!collector.hasHit()) {
        w.grounded_ = false;
        w.compression_ = 0.0f;
        w.hitDistance_ = rayLength;
        w.hit_ = WheelHit{};
        // Inertia of a solid disc: a mass of 20 and a radius of 0.3 give 0.9. The floor avoids
        // dividing by zero.
        const float inertia = std::max(1e-3f, 0.5f * w.mass * w.radius * w.radius);
        w.angularVelocity_ += w.motorTorque / inertia * h;
        const float brake = w.brakeTorque / inertia * h;
        // A brake stops the wheel but does not turn it back: with a brake step of 2, a speed of 5
        // becomes 3 and a speed of 1 becomes 0.
        w.angularVelocity_ = std::abs(w.angularVelocity_) <= brake ? 0.0f : w.angularVelocity_ - std::copysign(brake, w.angularVelocity_);
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.angularVelocity_ * h, 2.0f * PI);
        return;
    }
    const RaycastHit& hit = collector.best;
    // The collector reports world coordinates; the body's are relative to origin_.
    const glm::vec3 point = hit.point - origin_;
    const glm::vec3 n = hit.normal;
    w.grounded_ = true;
    w.hitDistance_ = hit.distance;
    w.compression_ = std::clamp(rayLength - hit.distance, 0.0f, rayLength);
    const btVector3 relativeToCom = ToBt(point - comLocal);
    // How fast the suspension closes: the body's point moving down its axis.
    const float compressionSpeed = -glm::dot(ToGlm(rb.getVelocityInLocalPoint(relativeToCom)), up);
    // The spring proper works over suspensionDistance at most. With 0.2 of travel and 0.25 of
    // compression it acts on 0.2, and the last 0.05 is met at ten times the stiffness.
    float spring = w.suspensionSpring * std::min(w.compression_, w.suspensionDistance) +
                   w.suspensionDamper * compressionSpeed;
    if (w.compression_ > w.suspensionDistance) {
        // Bottomed out: the tyre itself is squeezed.
        spring += w.suspensionSpring * 10.0f * (w.compression_ - w.suspensionDistance);
    }
    // In a fast rebound the damper term can outweigh the spring, but the ground cannot pull the
    // body down.
    spring = std::max(0.0f, spring);

    const btVector3 relative = ToBt(point - comLocal);
    const glm::vec3 v = ToGlm(rb.getVelocityInLocalPoint(relative));
    const glm::vec3 steered = wheelRotation * glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0, 1, 0)) *
                              glm::vec3(0, 0, 1);
    glm::vec3 forward = steered - n * glm::dot(steered, n);
    // The wheel points almost straight into the ground, so nothing is left to normalize; its
    // unsteered axis stands in.
    if (glm::dot(forward, forward) < 1e-8f) {
        forward = wheelRotation * glm::vec3(0, 0, 1);
    }
    forward = glm::normalize(forward);
    const glm::vec3 side = glm::normalize(glm::cross(n, forward));
    const float vForward = glm::dot(v, forward);
    const float vSide = glm::dot(v, side);
    // The mass the tyre moves at its contact point in each direction, shared
    // with the other wheels: a force of more than it stops the sliding in
    // one step would overshoot.
    const float wheels = static_cast<float>(std::max<size_t>(1, body.wheels_.size()));
    auto massAlong = [&](const glm::vec3& dir) {
        // The denominator is the inverse of the mass felt at the point along dir: 0.001 shared by
        // 4 wheels gives 250.
        const float denominator = static_cast<float>(rb.computeImpulseDenominator(ToBt(point), ToBt(dir)));
        return denominator > 0.0f ? 1.0f / (denominator * wheels) : 0.0f;
    };
    const float normalForce = spring;

    // Drive and brake along the ground, limited by grip; a brake never
    // reverses the wheel.
    const float grip = w.forwardFriction.extremumValue * w.forwardFriction.stiffness * normalForce;
    float longitudinal = w.motorTorque / std::max(1e-3f, w.radius);
    if (w.brakeTorque > 0.0f) {
        // The force that ends the rolling within this step: a mass of 250 at speed 2 with h = 0.02
        // takes 25000. The brake is capped at it.
        const float stop = massAlong(forward) * std::abs(vForward) / h;
        longitudinal -= std::copysign(std::min(w.brakeTorque / std::max(1e-3f, w.radius), stop), vForward);
    }
    // Taken before the clamp below, so a demand beyond the grip still shows: twice the grip reads
    // as twice extremumSlip.
    const float slipRatio = grip > 0.0f ? std::clamp(longitudinal / grip, -4.0f, 4.0f) * w.forwardFriction.extremumSlip : 0.0f;
    longitudinal = std::clamp(longitudinal, -grip, grip);
    // Side grip from the slip angle, never more than stops the sliding.
    const float slipAngle = std::atan2(std::abs(vSide), std::max(std::abs(vForward), 0.5f));
    const float lateralMax = w.sidewaysFriction.Evaluate(slipAngle) * normalForce;
    const float lateral = -std::copysign(std::min(lateralMax, massAlong(side) * std::abs(vSide) / h), vSide);

    const glm::vec3 force = up * spring + forward * longitudinal + side * lateral;
    // applyForce wants the offset from the centre of mass, unlike computeImpulseDenominator above,
    // which takes the position itself.
    rb.applyForce(ToBt(force), relative);
    rb.activate(true);

    // On the ground the wheel is taken to roll without slipping, so its spin follows the ground
    // speed and not the motor.
    w.angularVelocity_ = vForward / std::max(1e-3f, w.radius);
    w.spinAngle_ = std::fmod(w.spinAngle_ + w.angularVelocity_ * h, 2.0f * PI);
    w.hit_.collider = hit.collider;
    w.hit_.point = hit.point;
    w.hit_.normal = n;
    w.hit_.forwardDir = forward;
    w.hit_.sidewaysDir = side;
    w.hit_.force = normalForce;
    w.hit_.forwardSlip = slipRatio;
    w.hit_.sidewaysSlip = std::copysign(slipAngle, vSide);
}

} // namespace engine
