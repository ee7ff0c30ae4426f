#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RaycastHit.h"

class btCollisionObject;
class btConvexShape;
class btTransform;

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class Joint;
class Rigidbody;
class Scene;
class Transform;
class WheelCollider;

// The physics world of one scene, over Bullet. Created when the first
// collider, body or joint of the scene joins it and dropped when the last
// one has left; stepped by the engine after the FixedUpdate hooks of every
// fixed step, in this order:
//  1. moved transforms are brought in (static and kinematic colliders, teleported bodies);
//  2. the step is cut into substeps no longer than Physics::maxSubstepTime,
//     each applying the pending forces, the wheels and the kinematic moves,
//     then solving contacts and joints;
//  3. the poses of dynamic (and moved kinematic) bodies are written to their
//     transforms, parents before children;
//  4. broken joints let go;
//  5. contacts are compared with those of the step before and reported:
//     trigger and collision enters and stays in the order Bullet found the
//     pairs, then the exits.
// A collider that leaves the world (disabled, deactivated, destroyed) ends
// its contacts at once: the other side gets its exit then.
//
// Far from the origin, float positions lose the precision contacts need. The
// world keeps its own origin near the action (the first character
// controller, else the first awake body) and holds every Bullet position
// relative to it, moving it in steps of 256 units when the action has
// travelled 512 units away; game code sees world positions only.
class PhysicsWorld {
public:
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of a scene (created when asked to); nullptr for none. All
    // scenes share the one world.
    static PhysicsWorld* ForScene(Scene* scene, bool create = false);
    // The worlds in creation order.
    static const std::vector<PhysicsWorld*>& All();

    Scene* scene() const { return scene_; }

    // One physics step of `deltaTime` seconds (the engine calls it; tests may).
    void Step(float deltaTime);
    // Brings moved transforms in now.
    void SyncTransforms();
    // The same unless already done this frame (queries call it first).
    void SyncForQuery();

    // Steps every world (the engine's fixed step calls it).
    static void StepAll(float deltaTime);
    // Places interpolated bodies between their last two steps (each frame).
    static void InterpolateAll();

    // Where the world's Bullet positions are measured from.
    glm::vec3 origin() const { return origin_; }
    // Moves that origin (rounded to a multiple of 256); positions in the
    // world do not change.
    void ShiftOrigin(const glm::vec3& newOrigin);

    size_t colliderCount() const { return colliders_.size(); }
    size_t bodyCount() const { return bodies_.size(); }
    size_t jointCount() const { return joints_.size(); }
    // Touching pairs (triggers and collisions) after the last step.
    size_t contactPairCount() const;
    // Steps taken since the world was created.
    uint64_t stepCount() const { return stepCount_; }

    // Queries of this world alone (see Physics for their meaning). A filter,
    // when given, can refuse colliders.
    using Filter = std::function<bool(const Collider&)>;
    struct QueryOptions {
        int layerMask = -1;
        bool hitTriggers = true;
        const Filter* filter = nullptr;
    };
    bool RaycastClosest(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        const QueryOptions& options, RaycastHit& hit);
    void RaycastEvery(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      const QueryOptions& options, std::vector<RaycastHit>& hits);
    // Sweeps a convex shape from `rotation` at `from` along `direction`.
    bool SweepClosest(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                      const glm::vec3& direction, float maxDistance, const QueryOptions& options, RaycastHit& hit);
    void SweepEvery(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                    const glm::vec3& direction, float maxDistance, const QueryOptions& options,
                    std::vector<RaycastHit>& hits);
    void Overlap(const btConvexShape& shape, const glm::vec3& position, const glm::quat& rotation,
                 const QueryOptions& options, std::vector<Collider*>& colliders);

private:
    // The walks of SyncTransforms over bodies and colliders whose transforms moved.
    void SyncMovedTransforms();
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    friend class Joint;
    friend class HingeJoint;
    friend class WheelCollider;
    friend class Physics;
    struct Impl;
    struct ContactPair;

    explicit PhysicsWorld(Scene* scene);

    // Registration, called by the components.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void RebuildColliderShape(Collider& collider);
    void RefreshCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void RefreshBody(Rigidbody& body);
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    void AddWheel(WheelCollider& wheel);
    void RemoveWheel(WheelCollider& wheel);
    // Re-checks every pair of two colliders (after an ignore change).
    void RefreshPair(Collider& a, Collider& b);

    void AttachToBody(Collider& collider, Rigidbody& body);
    void DetachFromBody(Collider& collider);
    void AddStandalone(Collider& collider, Rigidbody* follow);
    void RemoveStandalone(Collider& collider);
    void UpdateMassProperties(Rigidbody& body);
    void PlaceStandalone(Collider& collider);
    void PlaceBodyFromTransform(Rigidbody& body, bool keepKinematicVelocity);
    void WriteBodyToTransform(Rigidbody& body, const glm::vec3& position, const glm::quat& rotation);
    void TryBuildJoint(Joint& joint);
    void DestroyJoint(Joint& joint);
    void EndContactsOf(const Collider& collider);
    // Takes the collider out of its body or the static set, and out of the
    // world, ending its contacts. The caller holds the busy scope.
    void TakeOut(Collider& collider);
    void SortBodies();
    void MaybeRebaseOrigin();
    void ReleaseIfEmpty();
    void RefreshSyncedMatrices(Rigidbody& body);
    void MigrateStrays();
    // Whether the object's components belong in this world.
    bool Holds(const GameObject& go) const;

    void Substep(float h, int index, int count);
    void GatherContacts();
    void RefreshProxy(btCollisionObject* object);

    // Moves a character controller (its Move).
    CollisionFlags MoveController(CharacterController& controller, const glm::vec3& motion);
    void SimulateWheel(WheelCollider& wheel, float step);
    void WheelPose(const WheelCollider& wheel, glm::vec3& position, glm::quat& rotation) const;
    void BodyPose(const Rigidbody& body, glm::vec3& position, glm::quat& rotation) const;
    Bounds ColliderBounds(const Collider& collider) const;
    bool RaycastCollider(const Collider& collider, const glm::vec3& origin, const glm::vec3& direction,
                         float maxDistance, RaycastHit& hit) const;
    void Interpolate(float alpha);
    void ApplyGravity();
    // Pairs involving colliders on either layer are looked at again.
    void RefreshLayers(int layer1, int layer2);

    Scene* scene_;
    std::unique_ptr<Impl> impl_;
    glm::vec3 origin_{0.0f};
    std::vector<Collider*> colliders_;    // standalone colliders (own Bullet object)
    std::vector<Collider*> attached_;     // colliders inside bodies' compounds
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody*> sortedBodies_; // parents before children
    bool bodiesSorted_ = true;
    std::vector<Joint*> joints_;
    std::vector<WheelCollider*> wheels_;
    std::vector<CharacterController*> controllers_;
    uint64_t stepCount_ = 0;
    uint64_t lastSyncFrame_ = UINT64_MAX;
    // The transforms' change stamp the last sync saw (nothing to do while equal).
    uint64_t syncedChangeStamp_ = UINT64_MAX;
    // Re-parenting and layer changes since the last sync: everything is
    // looked at again. Otherwise only what the watched transforms list.
    uint64_t syncedStructureStamp_ = UINT64_MAX;
    // The bodies and colliders by the transform they mirror; each carries
    // the order it joined its list in, so that a sync of the moved ones
    // goes in the order a sync of all of them would.
    struct Mirrors {
        std::vector<Rigidbody*> bodies;
        std::vector<Collider*> standalone;
        std::vector<Collider*> attached;
    };
    std::unordered_map<Transform*, Mirrors> mirrors_;
    uint64_t nextSyncOrder_ = 0;
    template <typename T>
    void Mirror(std::vector<T*>& list, std::vector<T*> Mirrors::*slot, T& item);
    template <typename T>
    void Unmirror(std::vector<T*>& list, std::vector<T*> Mirrors::*slot, T& item);
    void SyncListed(const std::vector<Rigidbody*>& bodies, const std::vector<Collider*>& standalone,
                    const std::vector<Collider*>& attached);
    int busy_ = 0; // inside a step or a controller move: the world is not dropped
};

} // namespace engine
