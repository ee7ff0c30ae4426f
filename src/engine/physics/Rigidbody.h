#pragma once

#include <limits>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/physics/PhysicsTypes.h"

class btCompoundShape;
class btRigidBody;

namespace engine {

class Collider;
class Joint;
class PhysicsWorld;
class WheelCollider;

// A rigid body: puts its object under the physics world's control. Its shape
// is made of the solid colliders on its object and on the children that have
// no rigid body of their own. A dynamic body is moved by gravity, forces and
// contacts, and the world writes its pose to the object's transform after
// every physics step; a kinematic body is moved by game code (its transform,
// or MovePosition/MoveRotation for a swept move that pushes dynamic bodies).
//
// Velocities are in world units per second; angles in radians per second.
// Forces in the modes Force and Acceleration act over the next physics step
// (they are summed until then); Impulse and VelocityChange act at once.
// Forces and velocity changes are ignored while kinematic.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    // Values below 1e-7 are taken as 1e-7.
    void SetMass(float mass);

    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);

    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool useGravity);

    // Off: the body's colliders neither collide, nor touch triggers, nor are
    // found by queries.
    bool detectCollisions() const { return detectCollisions_; }
    void SetDetectCollisions(bool detect);

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& angularVelocity);
    // The spin the body is limited to (radians per second, default 7).
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float maxAngularVelocity);

    // Velocity damping: each step divides the velocity by (1 + drag × step).
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float angularDrag);

    // Centre of mass in the object's local space: the volume-weighted centre
    // of the colliders unless set.
    glm::vec3 centerOfMass() const;
    void SetCenterOfMass(const glm::vec3& localCenter);
    void ResetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;
    // Diagonal of the inertia tensor in the object's axes.
    glm::vec3 inertiaTensor() const;

    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation interpolation) { interpolation_ = interpolation; }

    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);

    CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);

    // The body's pose as the physics world holds it (the object's transform
    // between steps when interpolated may differ).
    glm::vec3 position() const;
    glm::quat rotation() const;
    // Teleports the body (no sweep, velocity kept).
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);

    // Kinematic bodies travel there during the next physics step, pushing
    // dynamic bodies on the way; dynamic ones are teleported.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // The force in the body's own axes.
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // A force applied at a world point: also turns the body.
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
    // A blast from `explosionPosition`: the strength falls linearly from
    // `explosionForce` at the centre to 0 at `explosionRadius`, measured to
    // the nearest point of the body's bounds (a radius of 0 or less gives the
    // full strength at any distance, and a body beyond the radius gets
    // nothing). It pushes through the centre of mass, away from the
    // explosion position lowered by `upwardsModifier`, so that a positive
    // modifier throws bodies upwards.
    void AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // Velocity of a world point fixed to the body.
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

    // A sleeping body costs nothing until something touches it, a force
    // reaches it or its velocity is set; it reports zero velocity.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    PhysicsWorld* world() const { return world_; }
    bool isRegistered() const { return world_ != nullptr; }
    // The colliders making up the body's shape.
    const std::vector<Collider*>& attachedColliders() const { return colliders_; }

    static void RegisterFields(ComponentFields<Rigidbody>& f) {
        f.Field("mass", &Rigidbody::mass_);
        f.Field("drag", &Rigidbody::drag_);
        f.Field("angularDrag", &Rigidbody::angularDrag_);
        f.Field("useGravity", &Rigidbody::useGravity_);
        f.Field("isKinematic", &Rigidbody::isKinematic_);
        f.Field("detectCollisions", &Rigidbody::detectCollisions_);
        f.Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity_);
        f.Field("interpolation", &Rigidbody::interpolation_);
        f.Field("constraints", &Rigidbody::constraints_);
        f.Field("collisionDetectionMode", &Rigidbody::collisionDetectionMode_);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class Joint;
    friend class WheelCollider;
    friend class Physics;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool detectCollisions_ = true;
    float maxAngularVelocity_ = 7.0f;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;

    // Values kept while the body is not in a world.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    bool centerOfMassSet_ = false;
    glm::vec3 centerOfMass_{0.0f};

    // Registration (managed by the world).
    PhysicsWorld* world_ = nullptr;
    size_t worldIndex_ = 0;
    int depth_ = 0;
    // The nearest registered body above this one, and whether the last step
    // (or the frame's interpolation since) wrote the pose.
    Rigidbody* parentBody_ = nullptr;
    bool written_ = false;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btRigidBody> body_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    std::vector<WheelCollider*> wheels_;
    bool massDirty_ = false;
    // Centre of mass in use (object space, unscaled) and the inertia diagonal.
    glm::vec3 comInUse_{0.0f};
    glm::vec3 inertia_{1.0f};

    // Forces summed for the next step (world space, centre of mass).
    glm::vec3 pendingForce_{0.0f};
    glm::vec3 pendingTorque_{0.0f};
    // A kinematic move in progress during the next step.
    bool hasMoveTarget_ = false;
    glm::vec3 moveStartPosition_{0.0f};
    glm::quat moveStartRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 moveTargetPosition_{0.0f};
    glm::quat moveTargetRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    // The transform's world matrix as last written or read by the world.
    glm::mat4 syncedMatrix_{0.0f};
    uint64_t syncOrder_ = 0;
    // Velocity before the last physics substep (for contact reports).
    glm::vec3 preStepVelocity_{0.0f};
    // Poses of the last two steps for interpolation (world space).
    glm::vec3 previousPosition_{0.0f};
    glm::quat previousRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 currentPosition_{0.0f};
    glm::quat currentRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasPreviousPose_ = false;
};

} // namespace engine
