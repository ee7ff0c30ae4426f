#pragma once

#include <limits>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"
#include "engine/physics/Rigidbody.h"

class btRigidBody;
class btTypedConstraint;
struct btJointFeedback;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// The base of the joints that tie a rigid body (the one on the joint's own
// object) to another body or, without one, to a fixed point in the world.
// The joint takes hold once both bodies are in the physics world, keeping
// their relative placement at that moment as its rest pose (the connected
// anchor follows the anchor unless autoConfigureConnectedAnchor is off).
// A joint whose force or torque exceeds its break limit breaks: it lets go
// and its component is destroyed at the end of the frame.
class Joint : public Component {
public:
    ~Joint() override;

    Rigidbody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(Rigidbody* body);

    // Where the joint sits, in the own object's local space.
    glm::vec3 anchor() const { return anchor_; }
    void SetAnchor(const glm::vec3& anchor);
    // The joint's primary axis in the own object's local space.
    glm::vec3 axis() const { return axis_; }
    void SetAxis(const glm::vec3& axis);
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void SetAutoConfigureConnectedAnchor(bool automatic);
    // The anchor on the connected body (its object's local space), or in the
    // world without a connected body.
    glm::vec3 connectedAnchor() const { return connectedAnchor_; }
    void SetConnectedAnchor(const glm::vec3& anchor);

    float breakForce() const { return breakForce_; }
    void SetBreakForce(float force);
    float breakTorque() const { return breakTorque_; }
    void SetBreakTorque(float torque);
    // Whether the two bodies still collide with each other.
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool enable);

    // Holding its bodies now.
    bool isActive() const { return constraint_ != nullptr; }
    bool isBroken() const { return broken_; }

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f) {
        f.Field("connectedBody", &Joint::connectedBody_);
        f.Field("anchor", &Joint::anchor_);
        f.Field("axis", &Joint::axis_);
        f.Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor_);
        f.Field("connectedAnchor", &Joint::connectedAnchor_);
        f.Field("breakForce", &Joint::breakForce_);
        f.Field("breakTorque", &Joint::breakTorque_);
        f.Field("enableCollision", &Joint::enableCollision_);
    }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Joint();

    // Frames of the joint in each body's centre-of-mass space (frame x is
    // the joint's axis, z its secondary axis); b is nullptr for the world.
    virtual std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& a, btRigidBody* b,
                                                                const glm::vec3& framePositionA,
                                                                const glm::quat& frameRotationA,
                                                                const glm::vec3& framePositionB,
                                                                const glm::quat& frameRotationB) = 0;
    // The frame's secondary axis in local space (perpendicular to axis()).
    virtual glm::vec3 SecondaryAxis() const { return glm::vec3(0.0f); }
    // Call after a change of the joint's own settings.
    void SettingsChanged();
    // The Bullet constraint while the joint holds.
    btTypedConstraint* constraint() const { return constraint_.get(); }

private:
    friend class PhysicsWorld;

    Ref<Rigidbody> connectedBody_;
    glm::vec3 anchor_{0.0f};
    glm::vec3 axis_{1.0f, 0.0f, 0.0f};
    bool autoConfigureConnectedAnchor_ = true;
    glm::vec3 connectedAnchor_{0.0f};
    float breakForce_ = std::numeric_limits<float>::infinity();
    float breakTorque_ = std::numeric_limits<float>::infinity();
    bool enableCollision_ = false;

    PhysicsWorld* world_ = nullptr;
    size_t worldIndex_ = 0;
    std::unique_ptr<btTypedConstraint> constraint_;
    std::unique_ptr<btJointFeedback> feedback_;
    Rigidbody* bodyA_ = nullptr;
    Rigidbody* bodyB_ = nullptr;
    bool broken_ = false;
    // The connected side's frame in its object's space (unscaled), fixed the
    // first time the joint takes hold.
    bool hasConnectedFrame_ = false;
    // The body that frame belongs to (nullptr: the world).
    const Rigidbody* frameBody_ = nullptr;
    glm::vec3 connectedFramePosition_{0.0f};
    glm::quat connectedFrameRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace engine
