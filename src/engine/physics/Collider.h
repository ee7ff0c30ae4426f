#pragma once

#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RaycastHit.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// The base of every collision shape on a game object: box, sphere, capsule,
// mesh and the character controller's capsule.
//
// While enabled on an active object of a loaded scene a collider is part of
// its scene's physics world. Below a rigid body (on the body's object or on
// a child without a rigid body of its own) it moves with that body: solid
// convex colliders form the body's compound shape, triggers and concave
// meshes follow it. Without a rigid body it is static scenery; moving its
// object moves it (at the next physics step or query frame).
//
// A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and blocks nothing.
// Contacts reach every component of the objects involved: the collider's own
// object and, when different, its rigid body's object. Pairs that touch are
// filtered by the layer matrix (Physics::IgnoreLayerCollision) and by pairs
// of colliders ignoring each other (Physics::IgnoreCollision).
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);

    // Surface friction (0 no friction, 1 strong) and bounciness (0..1).
    float friction() const { return friction_; }
    void SetFriction(float friction);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float bounciness);

    // The rigid body this collider moves with: the first enabled one on its
    // object or a parent, or nullptr.
    Rigidbody* attachedRigidbody() const;

    // World-space bounding box (the physics world's box while registered,
    // else computed from the shape).
    Bounds bounds() const;

    // A ray against this collider alone (triggers included), in world space.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance) const;

    // The world holding this collider, or nullptr while it is not part of one.
    PhysicsWorld* world() const { return world_; }
    bool isRegistered() const { return world_ != nullptr; }

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f) {
        f.Field("isTrigger", &Collider::isTrigger_);
        f.Field("friction", &Collider::friction_);
        f.Field("bounciness", &Collider::bounciness_);
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider();

    // The collision shape for the given world scale, in the shape's own
    // frame (centred, axes of the object). Never nullptr.
    virtual std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const = 0;
    // The shape's centre in the object's local space.
    virtual glm::vec3 ShapeCenter() const { return glm::vec3(0.0f); }
    // Whether the shape may join a rigid body's compound (convex shapes).
    virtual bool CanJoinBody() const { return true; }
    // Character controllers are moved by their own sweeps, never by a body.
    virtual bool IsCharacterController() const { return false; }

    // Call after a change of the shape's settings: the shape is rebuilt.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    friend class Physics;
    friend class CharacterController;

    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;

    // Registration (managed by the world).
    PhysicsWorld* world_ = nullptr;
    // The body whose compound holds this collider's shape.
    Rigidbody* body_ = nullptr;
    // The body a standalone trigger or concave mesh follows.
    Rigidbody* followBody_ = nullptr;
    int childIndexHint_ = -1;
    size_t worldIndex_ = 0;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;
    // What the last sync saw: the object's world matrix (static colliders)
    // or its matrix relative to the body's (attached ones), scale and layer.
    glm::mat4 syncedMatrix_{0.0f};
    uint64_t syncOrder_ = 0;
    glm::vec3 syncedScale_{1.0f};
    int syncedLayer_ = 0;
    // Pose in the body's frame (attached ones): position and rotation.
    glm::vec3 bodyLocalPosition_{0.0f};
    glm::quat bodyLocalRotation_{1.0f, 0.0f, 0.0f, 0.0f};

    // Colliders this one passes through (kept symmetric).
    std::vector<Collider*> ignored_;
    bool ignoresAnything() const { return !ignored_.empty(); }
    bool Ignores(const Collider* other) const;
};

} // namespace engine
