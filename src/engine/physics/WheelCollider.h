#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;

// Grip of a tyre against its slip: rising from 0 to `extremumValue` at
// `extremumSlip`, then easing to `asymptoteValue` at `asymptoteSlip` and
// staying there; everything times `stiffness`.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    float Evaluate(float slip) const;
};

// What a grounded wheel stands on.
struct WheelHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    // The tyre's rolling and side directions on the ground.
    glm::vec3 forwardDir{0.0f};
    glm::vec3 sidewaysDir{0.0f};
    // Suspension force along the normal.
    float force = 0.0f;
    // Slip ratio along the rolling direction and slip angle (radians) across it.
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
};

// A wheel of a vehicle body: a suspension ray cast down the wheel object's
// axes from `center`, a spring and damper that hold the body up, and a tyre
// that drives, brakes and grips through the friction curves. The wheel acts
// on the first enabled rigid body at or above its object, during every
// physics step while that body is dynamic. `steerAngle` turns the tyre
// about the wheel's up axis (degrees, positive to the right).
//
// This is a simple raycast vehicle model of the engine's own: rolling
// resistance and the tyre's own inertia are left out; the wheel is taken to
// roll with the ground unless its drive or brake exceeds its grip.
class WheelCollider : public Component {
public:
    WheelCollider() = default;
    ~WheelCollider() override;

    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    // Spring (force per unit compression) and damper (force per unit speed).
    float suspensionSpring = 35000.0f;
    float suspensionDamper = 4500.0f;
    float mass = 20.0f;
    // In the object's local space: where the suspension is fixed.
    glm::vec3 center{0.0f};
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    Rigidbody* attachedRigidbody() const { return body_; }
    bool isGrounded() const { return grounded_; }
    // Revolutions per minute of the tyre.
    float rpm() const;
    // Where the tyre is: at the suspension's current length, turned by the
    // steer angle and its spin.
    void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;
    bool GetGroundHit(WheelHit& hit) const;

    static void RegisterFields(ComponentFields<WheelCollider>& f) {
        f.Field("radius", &WheelCollider::radius);
        f.Field("suspensionDistance", &WheelCollider::suspensionDistance);
        f.Field("suspensionSpring", &WheelCollider::suspensionSpring);
        f.Field("suspensionDamper", &WheelCollider::suspensionDamper);
        f.Field("mass", &WheelCollider::mass);
        f.Field("center", &WheelCollider::center);
        f.Field("motorTorque", &WheelCollider::motorTorque);
        f.Field("brakeTorque", &WheelCollider::brakeTorque);
        f.Field("steerAngle", &WheelCollider::steerAngle);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;

    Rigidbody* body_ = nullptr;
    // The wheel's placement in the body's frame (refreshed by each sync).
    glm::vec3 bodyLocalPosition_{0.0f};
    glm::quat bodyLocalRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool grounded_ = false;
    WheelHit hit_;
    float compression_ = 0.0f;
    float hitDistance_ = 0.0f;
    float angularVelocity_ = 0.0f; // radians per second about the axle
    PhysicsWorld* world_ = nullptr;
    float spinAngle_ = 0.0f;
};

} // namespace engine
