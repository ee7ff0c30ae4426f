/*
 * Mirrors the engine's colliders, rigid bodies, joints and wheels in a Bullet world and carries
 * poses both ways. A step pulls moved transforms into Bullet, runs one or more substeps, writes
 * the poses of moving bodies back, parents first, and gathers contacts. A collider is either a
 * child of a body's compound shape (body_ set) or a Bullet object of its own (object_ set) that
 * may follow a body. Bullet coordinates are world coordinates minus origin_, and a body's Bullet
 * pose sits at its centre of mass, so conversions use origin_ and comInUse_. The synced matrices
 * record what physics last read or wrote, which tells later moves by game code apart.
 */
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btTriangleMeshShape.h>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Contacts.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/Joint.h"
#include "engine/base/Log.h"
#include "engine/scene/Object.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------------------
// Shared helpers of the physics sources.

namespace physics_detail {

// A body's children are told apart by index alone. With a single child an index out of range still
// has one possible meaning, so index -1 gives child 0; with three children the same index gives
// null rather than a guess. Callers have to expect null.
Collider* ResolveCollider(const btCollisionObject* object, int childIndex) {
    if (object == nullptr) {
        return nullptr;
    }
    switch (object->getUserIndex()) {
    case KIND_COLLIDER:
        return static_cast<Collider*>(object->getUserPointer());
    case KIND_BODY: {
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape == nullptr || !shape->isCompound()) {
            return nullptr;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int count = compound->getNumChildShapes();
        if (childIndex >= 0 && childIndex < count) {
            return ColliderOfShape(compound->getChildShape(childIndex));
        }
        return count == 1 ? ColliderOfShape(compound->getChildShape(0)) : nullptr;
    }
    default:
        return nullptr;
    }
}

Rigidbody* BodyOfObject(const btCollisionObject* object) {
    if (object != nullptr && object->getUserIndex() == KIND_BODY) {
        return static_cast<Rigidbody*>(object->getUserPointer());
    }
    return nullptr;
}

// Each component is the length of one basis column, so a column (0, -3, 0) gives 3. The
// translation column is not read.
glm::vec3 ScaleOf(const glm::mat4& m) {
    return glm::vec3(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
}

glm::quat RotationOf(const glm::mat4& m) {
    glm::vec3 x(m[0]);
    glm::vec3 y(m[1]);
    glm::vec3 z(m[2]);
    // A column of zero length cannot be normalized and would turn the quaternion into NaNs. One
    // flattened axis is enough to fall back to the identity rotation.
    if (glm::dot(x, x) <= 0.0f || glm::dot(y, y) <= 0.0f || glm::dot(z, z) <= 0.0f) {
        return glm::quat(1, 0, 0, 0);
    }
    return glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(x), glm::normalize(y), glm::normalize(z))));
}

} // namespace physics_detail

// ---------------------------------------------------------------------------
// Lifetime.

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    // The serial tells this world from a later one that happens to be allocated at the same
    // address; StepAll compares it before stepping a remembered pointer.
    static uint64_t nextSerial = 0;
    impl_->serial = ++nextSerial;
}

PhysicsWorld::~PhysicsWorld() { EraseOne(Worlds(), this); }

// The scene only has to be non-null; once a world exists it is returned for whatever scene is
// asked about. Null comes back for a null scene, or when there is no world and create is false.
// The world frees itself in ReleaseIfEmpty, so a pointer kept across a removal may no longer be
// valid.
PhysicsWorld* PhysicsWorld::ForScene(Scene* scene, bool create) {
    if (scene == nullptr) {
        return nullptr;
    }
    // Every loaded scene shares one world: objects kept across scene loads
    // (pools, managers) touch the objects of the scene loaded after them.
    if (!Worlds().empty()) {
        return Worlds().front();
    }
    if (!create) {
        return nullptr;
    }
    auto* world = new PhysicsWorld(scene);
    Worlds().push_back(world);
    EnsureSystem();
    return world;
}

const std::vector<PhysicsWorld*>& PhysicsWorld::All() { return Worlds(); }

size_t PhysicsWorld::contactPairCount() const { return impl_->contacts.size(); }

// Deletes this object, so a caller must not touch a member afterwards and calls it as its last
// statement. The busy_ test keeps the world alive while an outer operation still works on it,
// which is why callers close their own BusyScope in an inner block first.
void PhysicsWorld::ReleaseIfEmpty() {
    if (busy_ == 0 && colliders_.empty() && attached_.empty() && bodies_.empty() && joints_.empty() &&
        wheels_.empty()) {
        delete this;
    }
}

void PhysicsWorld::StepAll(float deltaTime) {
    // Stepping can delete a world or create another, so the walk goes over a copy. The pointer is
    // looked up in the live list before its serial is read, because a deleted world must not be
    // dereferenced; the serial then rules out a new world at the old address.
    std::vector<std::pair<PhysicsWorld*, uint64_t>> worlds;
    for (PhysicsWorld* w : Worlds()) {
        worlds.emplace_back(w, w->impl_->serial);
    }
    for (const auto& [world, serial] : worlds) {
        const auto& live = Worlds();
        if (std::find(live.begin(), live.end(), world) != live.end() && world->impl_->serial == serial) {
            world->Step(deltaTime);
        }
    }
}

void PhysicsWorld::InterpolateAll() {
    const float fixed = Time::FixedDeltaTime();
    // The share of a fixed step that has passed since the last physics step: with a step of 0.02,
    // game time 1.015 and fixed time 1.0 it is 0.75. Without a usable step length it is 1, which
    // means the latest pose.
    const float alpha = fixed > 0.0f ? std::clamp((Time::GameTime() - Time::FixedTime()) / fixed, 0.0f, 1.0f) : 1.0f;
    for (PhysicsWorld* w : Worlds()) {
        w->Interpolate(alpha);
    }
}

// ---------------------------------------------------------------------------
// Colliders.

namespace {


} // namespace

// Chooses the collider's form. It joins the compound shape of the body found for it unless it is a
// trigger or cannot join; then it stays a separate object that follows that body. Character
// controllers look for no body at all. A collider already in a world is left alone, so a repeated
// call does nothing.
void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_ != nullptr) {
        return;
    }
    {
        BusyScope busy(busy_);
        Rigidbody* rb = c.IsCharacterController() ? nullptr : FindRegisteredBody(c.transform(), this);
        if (rb != nullptr && !c.isTrigger_ && c.CanJoinBody()) {
            AttachToBody(c, *rb);
        } else {
            AddStandalone(c, rb);
        }
    }
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (c.world_ != this) {
        return;
    }
    {
        BusyScope busy(busy_);
        TakeOut(c);
    }
    ReleaseIfEmpty();
}

void PhysicsWorld::TakeOut(Collider& c) {
    if (c.body_ != nullptr) {
        DetachFromBody(c);
    } else {
        RemoveStandalone(c);
    }
    // Cleared before the contacts end, because exit handlers can run there: a handler that removes
    // this collider again then finds it already out and returns at once.
    c.world_ = nullptr;
    EndContactsOf(c);
}

// Takes the collider out and puts it back, so that the choice between joining a body and standing
// alone is made afresh. Its current contacts end on the way.
void PhysicsWorld::RefreshCollider(Collider& c) {
    if (c.world_ != this) {
        return;
    }
    BusyScope busy(busy_);
    TakeOut(c);
    // An exit handler may have switched the collider off meanwhile.
    if (c.isActiveAndEnabled()) {
        AddCollider(c);
    }
}

// Builds the shape and the Bullet object and registers them. The pose is set before the object
// enters the world, so that the broadphase starts with the right bounds. The synced matrix, scale
// and layer are recorded here, or the next sync would take the collider for a changed one.
void PhysicsWorld::AddStandalone(Collider& c, Rigidbody* follow) {
    c.world_ = this;
    c.body_ = nullptr;
    c.followBody_ = follow;
    const glm::mat4& m = c.transform()->localToWorldMatrix();
    c.syncedMatrix_ = m;
    c.syncedScale_ = ScaleOf(m);
    c.syncedLayer_ = c.gameObject()->layer();
    c.shape_ = c.CreateShape(c.syncedScale_);
    c.shape_->setUserPointer(&c);
    if (follow != nullptr) {
        // The offset from the body comes from the two transforms once; afterwards PlaceStandalone
        // combines it with the body's Bullet pose. That lets the collider keep up between
        // substeps, when the transforms have not been written yet.
        RelativePose(c.transform(), follow->transform(), c.ShapeCenter(), c.bodyLocalPosition_, c.bodyLocalRotation_);
    }

    c.object_ = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *c.object_;
    obj.setCollisionShape(c.shape_.get());
    obj.setUserPointer(&c);
    obj.setUserIndex(KIND_COLLIDER);
    int flags = 0;
    const bool moving = follow != nullptr || c.IsCharacterController();
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // A trigger still takes part in overlap detection, but the solver produces no push from it.
    if (c.isTrigger_) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    obj.setCollisionFlags(flags);
    // Scenery sleeps, so that Bullet does not refresh its bounds every step
    // (the sync does when it moves); moving shapes never sleep.
    obj.forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Bullet's default rule multiplies the two coefficients of a contact. Storing square roots
    // makes the product a geometric mean: frictions 0.4 and 0.9 combine to the root of 0.36, which
    // is 0.6. Restitution is handled the same way after clamping to 0..1.
    obj.setFriction(std::sqrt(std::max(0.0f, c.friction_)));
    obj.setRestitution(std::sqrt(std::clamp(c.bounciness_, 0.0f, 1.0f)));
    PlaceStandalone(c);
    obj.setInterpolationWorldTransform(obj.getWorldTransform());
    const int group = moving ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter;
    impl_->world.addCollisionObject(&obj, group, btBroadphaseProxy::AllFilter);
    Mirror(colliders_, &Mirrors::standalone, c);
    if (c.IsCharacterController()) {
        controllers_.push_back(static_cast<CharacterController*>(&c));
    }
}

// The object leaves the world before it is freed, and goes before the shape it points to. The
// caller still has to clear world_ and end the contacts.
void PhysicsWorld::RemoveStandalone(Collider& c) {
    if (c.object_) {
        impl_->world.removeCollisionObject(c.object_.get());
    }
    c.object_.reset();
    c.shape_.reset();
    c.followBody_ = nullptr;
    Unmirror(colliders_, &Mirrors::standalone, c);
    if (c.IsCharacterController()) {
        EraseOne(controllers_, static_cast<CharacterController*>(&c));
    }
}

// Finds the Bullet pose from one of three sources: the followed body's Bullet pose, the
// controller's transform, or the plain transform. If PlacementUsable refuses the result, the
// object keeps its last pose.
void PhysicsWorld::PlaceStandalone(Collider& c) {
    glm::vec3 position;
    glm::quat rotation;
    if (c.followBody_ != nullptr && c.followBody_->body_) {
        // Straight from the body's Bullet pose, without the detour through
        // world coordinates.
        const btTransform& bt = c.followBody_->body_->getWorldTransform();
        const glm::quat r = SafeNormalize(ToGlm(bt.getRotation()));
        // Bullet's origin is the centre of mass while the offset counts from the body's own
        // position, so the centre is subtracted. With an unrotated body at (10, 5, 0), centre (0,
        // 0.5, 0) and offset (0, 2, 0), the collider lands at (10, 6.5, 0).
        position = ToGlm(bt.getOrigin()) + r * (c.bodyLocalPosition_ - c.followBody_->comInUse_);
        rotation = r * c.bodyLocalRotation_;
    } else if (c.IsCharacterController()) {
        // Relative to the world origin first, so that nothing is lost far out.
        const Transform* t = c.transform();
        // Near 100000 neighbouring floats lie about 0.008 apart, so a small offset added to the
        // world position would be rounded off. Taking origin_ away first leaves a small number to
        // add it to. The rotation stays identity, so the controller's shape does not tilt with its
        // object.
        position = (t->position() - origin_) + t->rotation() * (t->lossyScale() * c.ShapeCenter());
        rotation = glm::quat(1, 0, 0, 0);
    } else {
        position = c.transform()->TransformPoint(c.ShapeCenter()) - origin_;
        rotation = SafeNormalize(c.transform()->rotation());
    }
    if (!PlacementUsable(position, rotation, c.gameObject()->name())) {
        return;
    }
    c.object_->setWorldTransform(MakeTransform(position, rotation));
    // AddStandalone places the object before adding it to the world, when it has no broadphase
    // handle yet and no bounds to update.
    if (c.object_->getBroadphaseHandle() != nullptr) {
        impl_->world.updateSingleAabb(c.object_.get());
    }
}

// Swaps in a shape for the current scale while the collider stays registered, so unlike
// RefreshCollider it does not end contacts for the game. The old shape is freed by the move into
// shape_, so the new one must already have taken its place in Bullet. Cached pairs are cleaned
// because their collision algorithms were made for the old shape.
void PhysicsWorld::RebuildColliderShape(Collider& c) {
    if (c.world_ != this) {
        return;
    }
    BusyScope busy(busy_);
    c.syncedScale_ = ScaleOf(c.transform()->localToWorldMatrix());
    auto shape = c.CreateShape(c.syncedScale_);
    shape->setUserPointer(&c);
    if (c.body_ != nullptr) {
        Rigidbody& body = *c.body_;
        btCompoundShape& compound = *body.compound_;
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            if (compound.getChildShape(i) == c.shape_.get()) {
                // Copied by value: getChildTransform returns a reference into the compound, and
                // removing the child changes the slot it refers to. The new shape goes to the end,
                // so child indices shift.
                const btTransform t = compound.getChildTransform(i);
                compound.removeChildShapeByIndex(i);
                compound.addChildShape(t, shape.get());
                break;
            }
        }
        c.shape_ = std::move(shape);
        // The new shape may have another volume, which changes the centre of mass and the inertia.
        UpdateMassProperties(body);
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body.body_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
    } else {
        c.object_->setCollisionShape(shape.get());
        c.object_->setFriction(std::sqrt(std::max(0.0f, c.friction_)));
        c.object_->setRestitution(std::sqrt(std::clamp(c.bounciness_, 0.0f, 1.0f)));
        c.shape_ = std::move(shape);
        PlaceStandalone(c);
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c.object_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
    }
}

// Makes the collider a child of the body's compound. It is entered in body.colliders_ before
// UpdateMassProperties, which averages friction and bounciness over that list and rewrites the
// child transforms around the new centre of mass. The proxy refresh then lets pairs be found with
// the added collider in place.
void PhysicsWorld::AttachToBody(Collider& c, Rigidbody& body) {
    c.world_ = this;
    c.body_ = &body;
    c.followBody_ = nullptr;
    const glm::mat4& m = c.transform()->localToWorldMatrix();
    c.syncedMatrix_ = m;
    c.syncedScale_ = ScaleOf(m);
    c.syncedLayer_ = c.gameObject()->layer();
    c.shape_ = c.CreateShape(c.syncedScale_);
    c.shape_->setUserPointer(&c);
    RelativePose(c.transform(), body.transform(), c.ShapeCenter(), c.bodyLocalPosition_, c.bodyLocalRotation_);
    body.compound_->addChildShape(MakeTransform(c.bodyLocalPosition_ - body.comInUse_, c.bodyLocalRotation_),
                                  c.shape_.get());
    body.colliders_.push_back(&c);
    Mirror(attached_, &Mirrors::attached, c);
    UpdateMassProperties(body);
    RefreshProxy(body.body_.get());
}

// The child is searched for by its shape pointer, since removals reorder the compound and an index
// would go stale. The shape is freed only after it has left the compound. world_ is left for the
// caller to clear.
void PhysicsWorld::DetachFromBody(Collider& c) {
    Rigidbody* body = c.body_;
    if (body == nullptr) {
        return;
    }
    btCompoundShape& compound = *body->compound_;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        if (compound.getChildShape(i) == c.shape_.get()) {
            compound.removeChildShapeByIndex(i);
            break;
        }
    }
    EraseOne(body->colliders_, &c);
    Unmirror(attached_, &Mirrors::attached, c);
    c.body_ = nullptr;
    c.shape_.reset();
    if (body->body_) {
        UpdateMassProperties(*body);
        // Child indices of the compound changed: contact caches start anew.
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body->body_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
        RefreshProxy(body->body_.get());
    }
}

// Gives the object a new broadphase proxy, so its pairs are dropped, found and filtered again; a
// change of layer would otherwise not reach existing pairs. An object without a handle is not in
// the world and needs nothing.
void PhysicsWorld::RefreshProxy(btCollisionObject* object) {
    if (object != nullptr && object->getBroadphaseHandle() != nullptr) {
        impl_->world.refreshBroadphaseProxy(object);
    }
}

void PhysicsWorld::RefreshPair(Collider& a, Collider& b) {
    if (a.world_ != this || b.world_ != this) {
        return;
    }
    // One side is enough, because a pair belongs to both objects: renewing the proxy of the first
    // also renews its pair with the second. For an attached collider the proxy is that of its
    // whole body.
    btCollisionObject* objectA = a.body_ != nullptr ? a.body_->body_.get() : a.object_.get();
    RefreshProxy(objectA);
    (void)b;
}

// Measures the shape at its Bullet pose and adds origin_ to return to world coordinates. A
// transform moved since the last sync is therefore not seen yet. A collider without a shape or a
// Bullet object gives default bounds.
Bounds PhysicsWorld::ColliderBounds(const Collider& c) const {
    btTransform t;
    const btCollisionShape* shape = c.shape_.get();
    if (shape == nullptr) {
        return Bounds();
    }
    if (c.body_ != nullptr && c.body_->body_) {
        const btTransform& bt = c.body_->body_->getWorldTransform();
        t = bt * MakeTransform(c.bodyLocalPosition_ - c.body_->comInUse_, c.bodyLocalRotation_);
    } else if (c.object_) {
        t = c.object_->getWorldTransform();
    } else {
        return Bounds();
    }
    btVector3 lo;
    btVector3 hi;
    shape->getAabb(t, lo, hi);
    return Bounds::FromMinMax(ToGlm(lo) + origin_, ToGlm(hi) + origin_);
}

// Casts against this one shape and nothing else. The direction need not have unit length: (0, 0,
// 2) with a maximum of 10 reaches 10 units, not 20. Triggers count, since the caller has named the
// collider. On a miss, hit is left unchanged.
bool PhysicsWorld::RaycastCollider(const Collider& c, const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance, RaycastHit& hit) const {
    const float len = glm::length(direction);
    // Written as a negation so that a NaN length is rejected along with zero.
    if (!(len > 0.0f) || c.shape_ == nullptr) {
        return false;
    }
    const btCollisionObject* object = c.body_ != nullptr ? c.body_->body_.get() : c.object_.get();
    if (object == nullptr) {
        return false;
    }
    btTransform t = object->getWorldTransform();
    if (c.body_ != nullptr) {
        t = t * MakeTransform(c.bodyLocalPosition_ - c.body_->comInUse_, c.bodyLocalRotation_);
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    const btVector3 from = ToBt(origin - origin_);
    const btVector3 to = ToBt(origin - origin_ + direction / len * distance);
    QueryOptions options;
    options.hitTriggers = true;
    Impl::RayCollector collector(*this, options, from, to, nullptr);
    btTransform fromT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    btTransform toT;
    toT.setIdentity();
    toT.setOrigin(to);
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(object), c.shape_.get(), t, collector);
    if (!collector.hasHit()) {
        return false;
    }
    hit = collector.best;
    // The shape of an attached collider is tested by itself, not as part of its compound, so no
    // child index identifies it; the collider is already known and is entered directly.
    hit.collider = const_cast<Collider*>(&c);
    return true;
}

// ---------------------------------------------------------------------------
// Bodies.

void PhysicsWorld::BodyPose(const Rigidbody& body, glm::vec3& position, glm::quat& rotation) const {
    // Undoes the offsets of the Bullet pose: the rotated centre of mass is taken off and origin_
    // is added. With Bullet at (3, 1, 0), centre (0, 1, 0), no rotation and origin (1000, 0, 0),
    // the position is (1003, 0, 0). The body must have its Bullet object.
    const btTransform& t = body.body_->getWorldTransform();
    rotation = SafeNormalize(ToGlm(t.getRotation()));
    position = ToGlm(t.getOrigin()) - rotation * body.comInUse_ + origin_;
}

namespace {

// Pushes the whole set of settings at once, so callers need not know which one changed, and
// repeated calls are fine. Both type flags are cleared first because Bullet's setMassProps also
// marks a body of mass zero as static; a kinematic body turning dynamic has both to lose. A
// dynamic body is woken by this.
void ApplyBodySettings(Rigidbody& body, btRigidBody& rb, const glm::vec3& inertia) {
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (body.isKinematic()) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags);
        rb.setMassProps(body.mass(), ToBt(inertia));
        // Bullet's ordinary setter does not overwrite DISABLE_DEACTIVATION. Without the forced
        // change, a body that was once kinematic would not fall asleep again.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) {
            rb.forceActivationState(ACTIVE_TAG);
        }
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    // Comes after the mass is set, because setGravity turns the acceleration into a force through
    // the body's mass. The flag keeps the world from putting its own gravity on a body that wants
    // none.
    if (body.useGravity()) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(ToBt(Physics::gravity()));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    // Bullet's damping is off because Substep applies drag and angular drag itself.
    rb.setDamping(0, 0);
    rb.setSleepingThresholds(Physics::sleepLinearThreshold, Physics::sleepAngularThreshold);
    const RigidbodyConstraints c = body.constraints();
    // A factor of 0 cancels solver and force effects along that axis and 1 lets them through.
    rb.setLinearFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                 HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                 HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    rb.setAngularFactor(btVector3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                  HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                  HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
    if (body.collisionDetectionMode() == CollisionDetectionMode::Continuous) {
        btVector3 lo;
        btVector3 hi;
        btTransform identity;
        identity.setIdentity();
        rb.getCollisionShape()->getAabb(identity, lo, hi);
        const btVector3 d = hi - lo;
        // The sweep is sized by the thinnest extent of the shape. A box 0.2 thick is swept once it
        // travels more than 0.1 in a step, with a sphere of radius 0.08 that fits inside it. The
        // floor of 0.01 keeps both values above zero for flat or empty shapes.
        const float smallest = static_cast<float>(std::max(btScalar(0.01), std::min(d.x(), std::min(d.y(), d.z()))));
        rb.setCcdMotionThreshold(smallest * 0.5f);
        rb.setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
    }
}

} // namespace

// The body enters the world with an empty compound; colliders, wheels and waiting joints are
// connected afterwards. Colliders arrive through RefreshCollider, which leads to AttachToBody and
// so to the real mass properties.
void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.world_ != nullptr) {
        return;
    }
    BusyScope busy(busy_);
    body.world_ = this;
    body.compound_ = std::make_unique<btCompoundShape>(true, 0);
    body.comInUse_ = body.centerOfMassSet_ ? body.centerOfMass_ : glm::vec3(0.0f);
    body.inertia_ = glm::vec3(body.mass_ * 0.1f);
    btRigidBody::btRigidBodyConstructionInfo info(body.isKinematic_ ? 0.0f : body.mass_, nullptr, body.compound_.get(),
                                                  ToBt(body.inertia_));
    body.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *body.body_;
    rb.setUserPointer(&body);
    rb.setUserIndex(KIND_BODY);
    const Transform* t = body.transform();
    const glm::quat rotation = SafeNormalize(t->rotation());
    const btTransform pose = MakeTransform(t->position() - origin_ + rotation * body.comInUse_, rotation);
    rb.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between these two poses, so
    // equal poses mean it starts at rest.
    rb.setInterpolationWorldTransform(pose);
    ApplyBodySettings(body, rb, body.inertia_);
    rb.setLinearVelocity(ToBt(body.velocity_));
    rb.setAngularVelocity(ToBt(body.angularVelocity_));
    impl_->world.addRigidBody(&rb, body.isKinematic_ ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    ApplyBodySettings(body, rb, body.inertia_); // addRigidBody resets the gravity
    Mirror(bodies_, &Mirrors::bodies, body);
    bodiesSorted_ = false;
    body.syncedMatrix_ = t->localToWorldMatrix();
    body.currentPosition_ = t->position();
    body.currentRotation_ = rotation;
    body.hasPreviousPose_ = false;

    // Colliders below that now belong to this body move into it.
    for (Collider* c : body.gameObject()->GetComponentsInChildren<Collider>(false)) {
        // Skips colliders outside this world, those already joined to or following this body, and
        // controllers. The test below then leaves a collider alone if another body is found for
        // it.
        if (c->world_ != this || c->body_ == &body || c->followBody_ == &body || c->IsCharacterController()) {
            continue;
        }
        if (FindRegisteredBody(c->transform(), this) == &body) {
            RefreshCollider(*c);
        }
    }
    // Wheels likewise.
    for (WheelCollider* w : wheels_) {
        if (w->body_ != &body && FindRegisteredBody(w->transform(), this) == &body) {
            if (w->body_ != nullptr) {
                EraseOne(w->body_->wheels_, w);
            }
            w->body_ = &body;
            body.wheels_.push_back(w);
            RelativePose(w->transform(), body.transform(), w->center, w->bodyLocalPosition_, w->bodyLocalRotation_);
        }
    }
    // Joints that were waiting for this body can be built now. TryBuildJoint returns at once for
    // those already built or still lacking a body.
    for (Joint* j : joints_) {
        TryBuildJoint(*j);
    }
}

// Takes the body apart in dependency order: joints, colliders and wheels let go before the Bullet
// body and its compound are freed, since the constraints and children refer to them. Colliders
// still in use are added again at the end, once the body has left the lists.
void PhysicsWorld::RemoveBody(Rigidbody& body) {
    if (body.world_ != this) {
        return;
    }
    {
        BusyScope busy(busy_);
        // Joints let go (and wait for their bodies again).
        const std::vector<Joint*> joints = body.joints_;
        for (Joint* j : joints) {
            DestroyJoint(*j);
        }
        // Keep the motion for a later return to the world.
        body.velocity_ = body.velocity();
        body.angularVelocity_ = body.angularVelocity();

        std::vector<Collider*> released = body.colliders_;
        for (Collider* c : released) {
            DetachFromBody(*c);
            c->world_ = nullptr;
            EndContactsOf(*c);
        }
        // Followers are gathered before any is removed, since RemoveStandalone edits colliders_.
        std::vector<Collider*> followers;
        for (Collider* c : colliders_) {
            if (c->followBody_ == &body) {
                followers.push_back(c);
            }
        }
        for (Collider* c : followers) {
            RemoveStandalone(*c);
            c->world_ = nullptr;
            EndContactsOf(*c);
        }
        released.insert(released.end(), followers.begin(), followers.end());
        for (WheelCollider* w : body.wheels_) {
            w->body_ = nullptr;
            w->grounded_ = false;
        }
        body.wheels_.clear();

        impl_->world.removeRigidBody(body.body_.get());
        body.body_.reset();
        body.compound_.reset();
        body.world_ = nullptr;
        Unmirror(bodies_, &Mirrors::bodies, body);
        bodiesSorted_ = false;
        // SortBodies keeps these pointers between calls, so they must not outlive the body being
        // removed.
        for (Rigidbody* other : bodies_) {
            if (other->parentBody_ == &body) {
                other->parentBody_ = nullptr;
            }
        }

        // Colliders still in play go back as static scenery or join the next body up.
        if (body.gameObject()->activeInHierarchy()) {
            for (Collider* c : released) {
                // Ending the contacts above can run handlers, so a released collider may have been
                // switched off or moved since.
                if (c->isActiveAndEnabled() && Holds(*c->gameObject())) {
                    AddCollider(*c);
                }
            }
            for (WheelCollider* w : wheels_) {
                if (w->body_ == nullptr) {
                    w->body_ = FindRegisteredBody(w->transform(), this);
                    if (w->body_ != nullptr) {
                        w->body_->wheels_.push_back(w);
                    }
                }
            }
        }
    }
    ReleaseIfEmpty();
}

// Bullet fixes the filter group and its list of moving bodies when a body is added, so a change
// such as dynamic to kinematic needs removal and re-adding. The settings go in once before, for
// addRigidBody to read the right flags, and once after, because it resets the gravity.
void PhysicsWorld::RefreshBody(Rigidbody& body) {
    if (body.world_ != this || !body.body_) {
        return;
    }
    BusyScope busy(busy_);
    btRigidBody& rb = *body.body_;
    impl_->world.removeRigidBody(&rb);
    ApplyBodySettings(body, rb, body.inertia_);
    impl_->world.addRigidBody(&rb, body.isKinematic_ ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    ApplyBodySettings(body, rb, body.inertia_);
    for (Collider* c : colliders_) {
        if (c->followBody_ == &body) {
            RefreshProxy(c->object_.get());
        }
    }
}

// Treats the body as evenly dense: each child's volume decides its share of the mass, the centre
// of mass and the inertia. The child transforms and the Bullet pose are then shifted to the new
// centre, and joints are rebuilt because their frames count from it. Friction and bounciness are
// averaged here too.
void PhysicsWorld::UpdateMassProperties(Rigidbody& body) {
    body.massDirty_ = false;
    if (!body.body_) {
        return;
    }
    btCompoundShape& compound = *body.compound_;
    const int count = compound.getNumChildShapes();
    std::vector<float> volumes(static_cast<size_t>(count));
    float totalVolume = 0.0f;
    glm::vec3 centroid(0.0f);
    for (int i = 0; i < count; ++i) {
        const Collider* c = ColliderOfShape(compound.getChildShape(i));
        volumes[static_cast<size_t>(i)] = ShapeVolume(compound.getChildShape(i));
        totalVolume += volumes[static_cast<size_t>(i)];
        // A volume-weighted sum, divided by the total below: volumes 1 and 3 at x = 0 and x = 4
        // give 12 / 4 = 3. A centre set on the body takes precedence over this one.
        centroid += volumes[static_cast<size_t>(i)] * (c != nullptr ? c->bodyLocalPosition_ : glm::vec3(0.0f));
    }
    glm::vec3 com(0.0f);
    if (body.centerOfMassSet_) {
        com = body.centerOfMass_;
    } else if (totalVolume > 0.0f) {
        com = centroid / totalVolume;
    }

    glm::mat3 inertia(0.0f);
    for (int i = 0; i < count; ++i) {
        const Collider* c = ColliderOfShape(compound.getChildShape(i));
        if (c == nullptr) {
            continue;
        }
        // The mass is shared by volume: with a mass of 8, volumes 1 and 3 receive 2 and 6.
        const float m = body.mass_ * volumes[static_cast<size_t>(i)] / totalVolume;
        btVector3 local;
        compound.getChildShape(i)->calculateLocalInertia(m, local);
        const glm::mat3 r = glm::mat3_cast(c->bodyLocalRotation_);
        const glm::mat3 diag(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z()));
        // The child's inertia is known along its own axes; this turns it into the body's axes
        // before it is summed.
        glm::mat3 part = r * diag * glm::transpose(r);
        const glm::vec3 d = c->bodyLocalPosition_ - com;
        // The parallel axis theorem, for a child away from the centre of mass. A mass of 2 at d =
        // (0, 3, 0) adds 18 about x and z and nothing about y, the axis it lies on.
        part += m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
        inertia += part;
        // The final false postpones the compound's bounds, which are recalculated once after the
        // loop instead of per child.
        compound.updateChildTransform(i, MakeTransform(c->bodyLocalPosition_ - com, c->bodyLocalRotation_), false);
    }
    compound.recalculateLocalAabb();
    // Bullet takes one inertia value per body axis, so just the diagonal of the matrix is kept.
    glm::vec3 diagonal = count > 0 ? glm::vec3(inertia[0][0], inertia[1][1], inertia[2][2]) : glm::vec3(body.mass_ * 0.1f);
    const float floor = std::max(1e-6f, body.mass_ * 1e-6f);
    // A zero on the diagonal would read as an axis the body cannot turn about. The floor grows
    // with mass: 1e-5 for a mass of 10, and 1e-6 for a mass of 1 or less.
    diagonal = glm::max(diagonal, glm::vec3(floor));

    // Keep the object where it is while its centre of mass moves.
    btRigidBody& rb = *body.body_;
    btTransform pose = rb.getWorldTransform();
    const glm::quat rotation = ToGlm(pose.getRotation());
    // Moves the Bullet origin by as much as the centre moved. If the centre goes from 0 to 0.5 in
    // y and the origin was at 2, it becomes 2.5, and BodyPose still gives 2.
    pose.setOrigin(pose.getOrigin() + ToBt(rotation * (com - body.comInUse_)));
    body.comInUse_ = com;
    body.inertia_ = diagonal;
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);

    float friction = 0.0f;
    float bounce = 0.0f;
    for (const Collider* c : body.colliders_) {
        friction += c->friction_;
        bounce += c->bounciness_;
    }
    if (!body.colliders_.empty()) {
        // All children share one Bullet body and so one coefficient, the plain mean of the
        // colliders: 0.2 and 0.6 give 0.4.
        friction /= static_cast<float>(body.colliders_.size());
        bounce /= static_cast<float>(body.colliders_.size());
    } else {
        friction = 0.6f;
    }
    rb.setFriction(std::sqrt(std::max(0.0f, friction)));
    rb.setRestitution(std::sqrt(std::clamp(bounce, 0.0f, 1.0f)));
    ApplyBodySettings(body, rb, diagonal);
    if (rb.getBroadphaseHandle() != nullptr) {
        impl_->world.updateSingleAabb(&rb);
    }
    // DestroyJoint edits the body's list, so the joints are copied and all let go before any is
    // rebuilt. Their connected frames survive in the joints, so the rest pose stays the same.
    const std::vector<Joint*> joints = body.joints_;
    for (Joint* j : joints) {
        DestroyJoint(*j);
    }
    for (Joint* j : joints) {
        TryBuildJoint(*j);
    }
}

// Teleports the body to its transform and leaves its velocity as it is. For a kinematic body,
// keepKinematicVelocity leaves the interpolation pose behind, and Bullet reads the gap as motion;
// otherwise both poses match and the jump counts as no movement.
void PhysicsWorld::PlaceBodyFromTransform(Rigidbody& body, bool keepKinematicVelocity) {
    const Transform* t = body.transform();
    const glm::quat rotation = SafeNormalize(t->rotation());
    const glm::vec3 position = t->position();
    if (!PlacementUsable(position, rotation, body.gameObject()->name())) {
        return;
    }
    const btTransform pose = MakeTransform(position - origin_ + rotation * body.comInUse_, rotation);
    btRigidBody& rb = *body.body_;
    rb.setWorldTransform(pose);
    if (!keepKinematicVelocity) {
        rb.setInterpolationWorldTransform(pose);
    }
    if (!body.isKinematic_) {
        rb.activate(true);
    }
    impl_->world.updateSingleAabb(&rb);
    body.currentPosition_ = position;
    body.currentRotation_ = rotation;
    // Keeps Interpolate from drawing the body on a path between its old and new places.
    body.hasPreviousPose_ = false;
}

void PhysicsWorld::WriteBodyToTransform(Rigidbody& body, const glm::vec3& position, const glm::quat& rotation) {
    body.transform()->SetPositionAndRotation(position, rotation);
}

// Records the matrices that physics itself has just caused, for the body and the colliders in it.
// Without this the next sync would take the written pose for a teleport by game code.
void PhysicsWorld::RefreshSyncedMatrices(Rigidbody& body) {
    body.syncedMatrix_ = body.transform()->localToWorldMatrix();
    for (Collider* c : body.colliders_) {
        c->syncedMatrix_ = c->transform()->localToWorldMatrix();
    }
}

// Orders the bodies by the number of ancestors their objects have. A body above another has fewer,
// so it comes first and its written_ flag is settled when the lower one is looked at. The result
// is kept until bodiesSorted_ is cleared.
void PhysicsWorld::SortBodies() {
    if (bodiesSorted_) {
        return;
    }
    for (Rigidbody* b : bodies_) {
        b->depth_ = 0;
        b->parentBody_ = nullptr;
        for (const Transform* t = b->transform()->parent(); t != nullptr; t = t->parent()) {
            ++b->depth_;
            if (b->parentBody_ == nullptr) {
                for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>()) {
                    if (rb->world_ == this) {
                        b->parentBody_ = rb;
                        break;
                    }
                }
            }
        }
    }
    sortedBodies_ = bodies_;
    std::stable_sort(sortedBodies_.begin(), sortedBodies_.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    bodiesSorted_ = true;
}

// ---------------------------------------------------------------------------
// Joints.

void PhysicsWorld::AddJoint(Joint& joint) {
    // The joint is registered even if it cannot be built yet; it then waits in joints_, and
    // AddBody and each Step try again.
    if (joint.world_ != nullptr) {
        return;
    }
    joint.world_ = this;
    joints_.push_back(&joint);
    BusyScope busy(busy_);
    TryBuildJoint(joint);
}

void PhysicsWorld::RemoveJoint(Joint& joint) {
    if (joint.world_ != this) {
        return;
    }
    {
        BusyScope busy(busy_);
        DestroyJoint(joint);
        EraseOne(joints_, &joint);
        joint.world_ = nullptr;
    }
    ReleaseIfEmpty();
}

// May be called at any time: it returns quietly if the joint is built, broken or still missing a
// body. The first body comes from the joint's own object; the second is the connected one, and
// without it the joint holds to the world.
void PhysicsWorld::TryBuildJoint(Joint& j) {
    if (j.constraint_ || j.broken_ || j.world_ != this) {
        return;
    }
    Rigidbody* a = nullptr;
    for (Rigidbody* rb : j.gameObject()->GetComponents<Rigidbody>()) {
        if (rb->world_ == this && rb->body_) {
            a = rb;
            break;
        }
    }
    if (a == nullptr) {
        return;
    }
    Rigidbody* b = j.connectedBody_.Get();
    if (b == a) {
        return;
    }
    // A connected body that exists but is not in this world means waiting. Building now would tie
    // the joint to the world instead.
    if (b != nullptr && (b->world_ != this || !b->body_)) {
        return;
    }
    if (j.hasConnectedFrame_ && j.frameBody_ != b) {
        // The connected body changed (or was destroyed): its frame is void.
        j.hasConnectedFrame_ = false;
    }
    // Bullet bodies carry no scale, so it is worked into the anchor: (0, 1, 0) on an object scaled
    // by 2 becomes (0, 2, 0).
    const glm::vec3 frameA = j.anchor_ * a->transform()->lossyScale();
    const glm::quat rotA = FrameRotation(j.axis_, j.SecondaryAxis());
    glm::vec3 aPosition;
    glm::quat aRotation;
    BodyPose(*a, aPosition, aRotation);
    const glm::vec3 worldPosition = aPosition + aRotation * frameA;
    const glm::quat worldRotation = aRotation * rotA;
    // The connected frame is captured once and then reused. A rebuild after a mass change or an
    // origin shift therefore restores the original rest pose instead of freezing the one the
    // bodies have drifted to.
    if (!j.hasConnectedFrame_) {
        if (b != nullptr) {
            glm::vec3 bPosition;
            glm::quat bRotation;
            BodyPose(*b, bPosition, bRotation);
            const glm::quat inv = glm::inverse(bRotation);
            j.connectedFramePosition_ = j.autoConfigureConnectedAnchor_
                                            ? inv * (worldPosition - bPosition)
                                            : j.connectedAnchor_ * b->transform()->lossyScale();
            j.connectedFrameRotation_ = SafeNormalize(inv * worldRotation);
        } else {
            j.connectedFramePosition_ = j.autoConfigureConnectedAnchor_ ? worldPosition : j.connectedAnchor_;
            j.connectedFrameRotation_ = worldRotation;
        }
        if (j.autoConfigureConnectedAnchor_) {
            // Turns the found point back into the connected body's unscaled units. The lower bound
            // avoids dividing by zero on a flattened axis.
            j.connectedAnchor_ = b != nullptr ? j.connectedFramePosition_ / glm::max(glm::abs(b->transform()->lossyScale()), glm::vec3(1e-6f))
                                              : j.connectedFramePosition_;
        }
        j.hasConnectedFrame_ = true;
        j.frameBody_ = b;
    }
    // Bullet measures joint frames from the centre of mass. An anchor held to the world is given
    // in Bullet coordinates instead, which is why ShiftOrigin has to rebuild such joints.
    const glm::vec3 pa = frameA - a->comInUse_;
    const glm::vec3 pb = b != nullptr ? j.connectedFramePosition_ - b->comInUse_ : j.connectedFramePosition_ - origin_;
    j.constraint_ = j.CreateConstraint(*a->body_, b != nullptr ? b->body_.get() : nullptr, pa, rotA, pb,
                                       j.connectedFrameRotation_);
    if (!j.constraint_) {
        return;
    }
    // Feedback is requested just for joints with a finite limit; Substep skips those without it
    // when looking for breaks. The values are zeroed so that they can be read before the solver
    // has filled them.
    if (std::isfinite(j.breakForce_) || std::isfinite(j.breakTorque_)) {
        j.feedback_ = std::make_unique<btJointFeedback>();
        j.feedback_->m_appliedForceBodyA.setZero();
        j.feedback_->m_appliedForceBodyB.setZero();
        j.feedback_->m_appliedTorqueBodyA.setZero();
        j.feedback_->m_appliedTorqueBodyB.setZero();
        j.constraint_->setJointFeedback(j.feedback_.get());
        j.constraint_->enableFeedback(true);
    }
    // The second argument switches off collisions between the linked bodies, hence the negation.
    impl_->world.addConstraint(j.constraint_.get(), !j.enableCollision_);
    j.bodyA_ = a;
    j.bodyB_ = b;
    a->joints_.push_back(&j);
    if (b != nullptr) {
        b->joints_.push_back(&j);
    }
    a->body_->activate(true);
    if (b != nullptr) {
        b->body_->activate(true);
    }
}

// Also fine for a joint that was never built. The constraint goes before the feedback block it
// points to. The bodies are woken because a sleeping one would otherwise stay put without its
// support. The connected frame and broken_ are left as they are, so the joint can be built again.
void PhysicsWorld::DestroyJoint(Joint& j) {
    if (j.constraint_) {
        impl_->world.removeConstraint(j.constraint_.get());
        j.constraint_.reset();
    }
    j.feedback_.reset();
    if (j.bodyA_ != nullptr) {
        EraseOne(j.bodyA_->joints_, &j);
        if (j.bodyA_->body_) {
            j.bodyA_->body_->activate(true);
        }
    }
    if (j.bodyB_ != nullptr) {
        EraseOne(j.bodyB_->joints_, &j);
        if (j.bodyB_->body_) {
            j.bodyB_->body_->activate(true);
        }
    }
    j.bodyA_ = nullptr;
    j.bodyB_ = nullptr;
}

// ---------------------------------------------------------------------------
// Syncing and stepping.

bool PhysicsWorld::Holds(const GameObject& go) const {
    return ForScene(go.scene()) == this;
}

// Moves members whose object no longer belongs to this world. Strays are listed first because
// removal edits the lists. Bodies are added before colliders, so the colliders can find them and
// join, and joints come last because they need their bodies. The caller must hold a BusyScope, or
// removing the last member would delete this world.
void PhysicsWorld::MigrateStrays() {
    std::vector<Collider*> strayColliders;
    for (Collider* c : colliders_) {
        if (!Holds(*c->gameObject())) {
            strayColliders.push_back(c);
        }
    }
    for (Collider* c : attached_) {
        if (!Holds(*c->gameObject())) {
            strayColliders.push_back(c);
        }
    }
    std::vector<Rigidbody*> strayBodies;
    for (Rigidbody* b : bodies_) {
        if (!Holds(*b->gameObject())) {
            strayBodies.push_back(b);
        }
    }
    std::vector<Joint*> strayJoints;
    for (Joint* j : joints_) {
        if (!Holds(*j->gameObject())) {
            strayJoints.push_back(j);
        }
    }
    std::vector<WheelCollider*> strayWheels;
    for (WheelCollider* w : wheels_) {
        if (!Holds(*w->gameObject())) {
            strayWheels.push_back(w);
        }
    }
    if (strayColliders.empty() && strayBodies.empty() && strayJoints.empty() && strayWheels.empty()) {
        return;
    }
    for (Joint* j : strayJoints) {
        RemoveJoint(*j);
    }
    for (WheelCollider* w : strayWheels) {
        RemoveWheel(*w);
    }
    for (Collider* c : strayColliders) {
        RemoveCollider(*c);
    }
    for (Rigidbody* b : strayBodies) {
        RemoveBody(*b);
    }
    for (Rigidbody* b : strayBodies) {
        if (b->isActiveAndEnabled()) {
            PhysicsWorld::ForScene(b->gameObject()->scene(), true)->AddBody(*b);
        }
    }
    for (Collider* c : strayColliders) {
        if (c->isActiveAndEnabled() && c->world_ == nullptr) {
            PhysicsWorld::ForScene(c->gameObject()->scene(), true)->AddCollider(*c);
        }
    }
    for (WheelCollider* w : strayWheels) {
        if (w->isActiveAndEnabled()) {
            PhysicsWorld::ForScene(w->gameObject()->scene(), true)->AddWheel(*w);
        }
    }
    for (Joint* j : strayJoints) {
        if (j->isActiveAndEnabled()) {
            PhysicsWorld::ForScene(j->gameObject()->scene(), true)->AddJoint(*j);
        }
    }
}

// Enters an item in its list and in the index by transform, which lets a sync go from a moved
// transform to what it mirrors. The rising syncOrder_ matches the list's order, so a subset can be
// sorted back into it. Each Watch is paired with an Unwatch in Unmirror.
template <typename T>
void PhysicsWorld::Mirror(std::vector<T*>& list, std::vector<T*> Mirrors::*slot, T& item) {
    item.syncOrder_ = ++nextSyncOrder_;
    list.push_back(&item);
    (mirrors_[item.transform()].*slot).push_back(&item);
    item.transform()->Watch();
}

// An item not in the list returns early, so Unwatch is not called without its Watch. The
// transform's entry is dropped with its last item, which keeps mirrors_ from holding keys nobody
// uses.
template <typename T>
void PhysicsWorld::Unmirror(std::vector<T*>& list, std::vector<T*> Mirrors::*slot, T& item) {
    const auto it = std::find(list.begin(), list.end(), &item);
    if (it == list.end()) {
        return;
    }
    list.erase(it);
    const auto m = mirrors_.find(item.transform());
    if (m != mirrors_.end()) {
        EraseOne(m->second.*slot, &item);
        if (m->second.bodies.empty() && m->second.standalone.empty() && m->second.attached.empty()) {
            mirrors_.erase(m);
        }
    }
    item.transform()->Unwatch();
}

// Picks the smallest walk that will do: none if the change stamp is the same, every member if the
// structure changed, otherwise just the items on moved transforms. Masses are recalculated
// afterwards, once per body however many of its colliders moved.
void PhysicsWorld::SyncTransforms() {
    BusyScope busy(busy_);
    lastSyncFrame_ = Time::FrameCount();
    const std::vector<Transform*> moved = Transform::TakeMoved();
    // Nothing moved, re-parented or changed layer since the last look: the
    // walks over every body and collider have nothing to find.
    if (Transform::ChangeStamp() != syncedChangeStamp_) {
        if (Transform::StructureStamp() != syncedStructureStamp_) {
            SyncMovedTransforms();
            syncedStructureStamp_ = Transform::StructureStamp();
        } else if (!moved.empty()) {
            // Only what the moved transforms mirror, in the lists' order.
            std::vector<Rigidbody*> bodies;
            std::vector<Collider*> standalone;
            std::vector<Collider*> attached;
            for (Transform* t : moved) {
                const auto m = mirrors_.find(t);
                if (m == mirrors_.end()) {
                    continue;
                }
                bodies.insert(bodies.end(), m->second.bodies.begin(), m->second.bodies.end());
                standalone.insert(standalone.end(), m->second.standalone.begin(), m->second.standalone.end());
                attached.insert(attached.end(), m->second.attached.begin(), m->second.attached.end());
            }
            auto byOrder = [](const auto* a, const auto* b) { return a->syncOrder_ < b->syncOrder_; };
            std::sort(bodies.begin(), bodies.end(), byOrder);
            std::sort(standalone.begin(), standalone.end(), byOrder);
            std::sort(attached.begin(), attached.end(), byOrder);
            SyncListed(bodies, standalone, attached);
        }
        syncedChangeStamp_ = Transform::ChangeStamp();
    }
    for (Rigidbody* b : bodies_) {
        if (b->massDirty_) {
            UpdateMassProperties(*b);
        }
    }
    // Wheel offsets are taken anew on every sync, since a wheel's center can change without its
    // transform moving.
    for (WheelCollider* w : wheels_) {
        if (w->body_ != nullptr) {
            RelativePose(w->transform(), w->body_->transform(), w->center, w->bodyLocalPosition_,
                         w->bodyLocalRotation_);
        }
    }
}

void PhysicsWorld::SyncMovedTransforms() {
    SyncListed(bodies_, colliders_, attached_);
}

// Compares each matrix and layer with what was last seen and acts on differences. Bodies go first
// because following colliders are placed from the body's Bullet pose. The order within each list
// is kept.
void PhysicsWorld::SyncListed(const std::vector<Rigidbody*>& bodies, const std::vector<Collider*>& standalone,
                              const std::vector<Collider*>& attached) {
    // Bodies first: teleports moved by game code.
    for (Rigidbody* b : bodies) {
        const glm::mat4& m = b->transform()->localToWorldMatrix();
        if (m != b->syncedMatrix_) {
            PlaceBodyFromTransform(*b, false);
            b->syncedMatrix_ = m;
            // A changed matrix may come from a new parent, and with it another depth.
            bodiesSorted_ = false;
        }
    }
    // RefreshCollider edits the lists being walked, so colliders that need another body are set
    // aside until both walks are done.
    std::vector<Collider*> reattach;
    for (Collider* c : standalone) {
        const glm::mat4& m = c->transform()->localToWorldMatrix();
        const int layer = c->gameObject()->layer();
        if (m == c->syncedMatrix_ && layer == c->syncedLayer_) {
            continue;
        }
        if (layer != c->syncedLayer_) {
            c->syncedLayer_ = layer;
            RefreshProxy(c->object_.get());
        }
        if (m == c->syncedMatrix_) {
            continue;
        }
        c->syncedMatrix_ = m;
        if (!c->IsCharacterController() && FindRegisteredBody(c->transform(), this) != c->followBody_) {
            reattach.push_back(c);
            continue;
        }
        const glm::vec3 scale = ScaleOf(m);
        // The tolerance keeps rounding in a merely rotated matrix from rebuilding the shape.
        if (!c->IsCharacterController() && glm::any(glm::greaterThan(glm::abs(scale - c->syncedScale_), glm::vec3(1e-6f)))) {
            RebuildColliderShape(*c);
        }
        if (c->followBody_ != nullptr) {
            RelativePose(c->transform(), c->followBody_->transform(), c->ShapeCenter(), c->bodyLocalPosition_,
                         c->bodyLocalRotation_);
        }
        PlaceStandalone(*c);
    }
    for (Collider* c : attached) {
        const glm::mat4& m = c->transform()->localToWorldMatrix();
        const int layer = c->gameObject()->layer();
        if (m == c->syncedMatrix_ && layer == c->syncedLayer_) {
            continue;
        }
        if (layer != c->syncedLayer_) {
            c->syncedLayer_ = layer;
            RefreshProxy(c->body_->body_.get());
        }
        if (m == c->syncedMatrix_) {
            continue;
        }
        c->syncedMatrix_ = m;
        if (FindRegisteredBody(c->transform(), this) != c->body_) {
            reattach.push_back(c);
            continue;
        }
        const glm::vec3 scale = ScaleOf(m);
        if (glm::any(glm::greaterThan(glm::abs(scale - c->syncedScale_), glm::vec3(1e-6f)))) {
            RebuildColliderShape(*c);
        }
        glm::vec3 p;
        glm::quat q;
        RelativePose(c->transform(), c->body_->transform(), c->ShapeCenter(), p, q);
        // An attached collider's matrix also changes when its body moves, so what counts is
        // whether its pose within the body changed. The absolute dot product is near 1 for equal
        // rotations, including q and -q, which are the same one. The new pose reaches the compound
        // through UpdateMassProperties, by way of massDirty_.
        if (glm::any(glm::greaterThan(glm::abs(p - c->bodyLocalPosition_), glm::vec3(1e-6f))) ||
            std::abs(glm::dot(q, c->bodyLocalRotation_)) < 1.0f - 1e-7f) {
            c->bodyLocalPosition_ = p;
            c->bodyLocalRotation_ = q;
            c->body_->massDirty_ = true;
        }
    }
    for (Collider* c : reattach) {
        RefreshCollider(*c);
    }
}

// Syncs at most once per frame, and a sync done by a step counts. A transform moved after that is
// seen by the next sync, not by further queries in the same frame.
void PhysicsWorld::SyncForQuery() {
    if (lastSyncFrame_ != Time::FrameCount()) {
        SyncTransforms();
    }
}

// Bullet stores gravity in each body, and its world setter passes over sleeping ones, so every
// body is set again here. This also wakes the dynamic bodies.
void PhysicsWorld::ApplyGravity() {
    impl_->world.setGravity(ToBt(Physics::gravity()));
    for (Rigidbody* b : bodies_) {
        if (b->body_) {
            ApplyBodySettings(*b, *b->body_, b->inertia_);
        }
    }
}

void PhysicsWorld::RefreshLayers(int layer1, int layer2) {
    for (Collider* c : colliders_) {
        const int layer = c->gameObject()->layer();
        if (layer == layer1 || layer == layer2) {
            RefreshProxy(c->object_.get());
        }
    }
    for (Rigidbody* b : bodies_) {
        for (Collider* c : b->colliders_) {
            const int layer = c->gameObject()->layer();
            if (layer == layer1 || layer == layer2) {
                RefreshProxy(b->body_.get());
                // A body has a single proxy for all its colliders, so one match is enough.
                break;
            }
        }
    }
}

// Keeps Bullet coordinates small, where floats are finest, by recentring on a focus: the first
// controller with an object, or else the first awake dynamic body. Without either, the origin
// stays. The focus is in Bullet coordinates, so the distance counts from the present origin_.
void PhysicsWorld::MaybeRebaseOrigin() {
    glm::vec3 focus(0.0f);
    bool have = false;
    for (CharacterController* cc : controllers_) {
        if (cc->object_) {
            focus = ToGlm(cc->object_->getWorldTransform().getOrigin());
            have = true;
            break;
        }
    }
    if (!have) {
        for (Rigidbody* b : bodies_) {
            if (!b->isKinematic_ && b->body_ && b->body_->isActive()) {
                focus = ToGlm(b->body_->getWorldTransform().getOrigin());
                have = true;
                break;
            }
        }
    }
    if (!have) {
        return;
    }
    const glm::vec3 a = glm::abs(focus);
    if (std::max(a.x, std::max(a.y, a.z)) > REBASE_DISTANCE) {
        ShiftOrigin(origin_ + focus);
    }
}

// Shifts every Bullet object by the opposite of the origin's change, so world positions stay the
// same and no transform needs writing. The origin is rounded to the grid, and a request that
// rounds to the present one does nothing.
void PhysicsWorld::ShiftOrigin(const glm::vec3& newOrigin) {
    const glm::vec3 rounded = glm::round(newOrigin / ORIGIN_GRID) * ORIGIN_GRID;
    const glm::vec3 delta = rounded - origin_;
    if (delta == glm::vec3(0.0f)) {
        return;
    }
    BusyScope busy(busy_);
    const btVector3 shift = ToBt(delta);
    btCollisionObjectArray& objects = impl_->world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* object = objects[i];
        btTransform t = object->getWorldTransform();
        t.setOrigin(t.getOrigin() - shift);
        object->setWorldTransform(t);
        // The interpolation pose must shift as well, or Bullet would read the gap as a huge
        // velocity on kinematic bodies.
        btTransform it = object->getInterpolationWorldTransform();
        it.setOrigin(it.getOrigin() - shift);
        object->setInterpolationWorldTransform(it);
        impl_->world.updateSingleAabb(object);
    }
    origin_ = rounded;
    // Joints held to the world keep their anchor in world coordinates.
    for (Joint* j : joints_) {
        if (j->constraint_ && j->bodyB_ == nullptr) {
            DestroyJoint(*j);
            TryBuildJoint(*j);
        }
    }
}

// Ignores a zero, negative, NaN or infinite time. The sync runs before the origin check, so that
// the focus is judged by current positions. Everything happens within a BusyScope, and the world
// may delete itself at the very end.
void PhysicsWorld::Step(float deltaTime) {
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) {
        return;
    }
    {
        BusyScope busy(busy_);
        MigrateStrays();
        SyncTransforms();
        MaybeRebaseOrigin();
        for (Joint* j : joints_) {
            TryBuildJoint(*j);
        }
        const float longest = std::max(1e-4f, Physics::maxSubstepTime);
        // Splits the step so that no substep exceeds maxSubstepTime: 0.025 with a limit of 0.01
        // gives 3. The small slack keeps rounding from adding one, so a ratio of 2.00001 still
        // gives 2.
        const int count = std::max(1, static_cast<int>(std::ceil(deltaTime / longest - 1e-4f)));
        const float h = deltaTime / static_cast<float>(count);
        impl_->world.getSolverInfo().m_numIterations = std::max(1, Physics::defaultSolverIterations);
        for (int i = 0; i < count; ++i) {
            Substep(h, i, count);
        }

        // Poses back to the transforms, parents first.
        SortBodies();
        std::vector<Rigidbody*> written;
        for (Rigidbody* b : sortedBodies_) {
            // Cleared here and not in Substep, because the forces act over all substeps of this
            // step.
            b->pendingForce_ = glm::vec3(0.0f);
            b->pendingTorque_ = glm::vec3(0.0f);
            const bool moved = b->hasMoveTarget_;
            b->hasMoveTarget_ = false;
            b->written_ = false;
            const bool dynamic = !b->isKinematic_;
            const bool awake = b->body_->isActive();
            const bool underWritten = b->parentBody_ != nullptr && b->parentBody_->written_;
            // Dynamic bodies are written if awake, and kinematic ones if they had a move target. A
            // sleeping body under a written parent is included, since writing the parent has
            // dragged its transform along and it must be put back.
            if (!((dynamic && (awake || underWritten)) || (!dynamic && moved))) {
                continue;
            }
            glm::vec3 position;
            glm::quat rotation;
            BodyPose(*b, position, rotation);
            b->previousPosition_ = b->currentPosition_;
            b->previousRotation_ = b->currentRotation_;
            b->currentPosition_ = position;
            b->currentRotation_ = rotation;
            b->hasPreviousPose_ = true;
            WriteBodyToTransform(*b, position, rotation);
            b->written_ = true;
            written.push_back(b);
        }
        // A separate loop, because writing one body can move the transforms of others; the
        // matrices are final only when all are written.
        for (Rigidbody* b : written) {
            RefreshSyncedMatrices(*b);
        }
        for (Collider* c : colliders_) {
            if (c->followBody_ != nullptr && c->followBody_->written_) {
                c->syncedMatrix_ = c->transform()->localToWorldMatrix();
            }
        }
        ++stepCount_;
        GatherContacts();
    }
    ReleaseIfEmpty();
}

void PhysicsWorld::Substep(float h, int index, int count) {
    // The share of the move done by the end of this substep: with 4 substeps it is 0.25, 0.5, 0.75
    // and 1. Blending from the start pose each time, not from the current one, lets the last
    // substep land on the target without built-up error.
    const float reach = static_cast<float>(index + 1) / static_cast<float>(count);
    for (Rigidbody* b : bodies_) {
        btRigidBody& rb = *b->body_;
        if (b->isKinematic_) {
            if (b->hasMoveTarget_) {
                const glm::vec3 p = glm::mix(b->moveStartPosition_, b->moveTargetPosition_, reach);
                const glm::quat q = SafeNormalize(glm::slerp(b->moveStartRotation_, b->moveTargetRotation_, reach));
                rb.setWorldTransform(MakeTransform(p - origin_ + q * b->comInUse_, q));
            }
            continue;
        }
        b->preStepVelocity_ = ToGlm(rb.getLinearVelocity());
        // Bullet clears applied forces after each simulation call, so the pending ones are applied
        // anew in every substep. The body is woken because forces do not move a sleeping one.
        if (b->pendingForce_ != glm::vec3(0.0f) || b->pendingTorque_ != glm::vec3(0.0f)) {
            rb.applyCentralForce(ToBt(b->pendingForce_));
            rb.applyTorque(ToBt(b->pendingTorque_));
            rb.activate(true);
        }
    }
    for (WheelCollider* w : wheels_) {
        if (w->body_ != nullptr && !w->body_->isKinematic_ && w->body_->body_ && w->isActiveAndEnabled()) {
            SimulateWheel(*w, h);
        }
    }

    // With a maximum of 0 substeps Bullet advances by exactly h once and does no splitting or
    // interpolation of its own.
    impl_->world.stepSimulation(h, 0, h);

    for (Rigidbody* b : bodies_) {
        if (b->isKinematic_) {
            continue;
        }
        btRigidBody& rb = *b->body_;
        if (!rb.isActive()) {
            // Removes what little velocity was left when the body fell asleep, so it neither shows
            // in readings nor returns on waking.
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        btVector3 v = rb.getLinearVelocity();
        btVector3 w = rb.getAngularVelocity();
        if (b->drag_ > 0.0f) {
            // Dividing slows the body without ever reversing it, however large the drag: a speed
            // of 10.2 with drag 2 and h 0.01 becomes 10.
            v /= (1.0f + b->drag_ * h);
        }
        if (b->angularDrag_ > 0.0f) {
            w /= (1.0f + b->angularDrag_ * h);
        }
        const btScalar spin = w.length();
        if (spin > b->maxAngularVelocity_ && spin > 0) {
            // Shortens the vector and keeps its axis: a spin of 14 with a limit of 7 is halved.
            w *= b->maxAngularVelocity_ / spin;
        }
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
    // Following colliders have no dynamics of their own and are placed again from the pose their
    // body has just reached.
    for (Collider* c : colliders_) {
        if (c->followBody_ != nullptr) {
            PlaceStandalone(*c);
        }
    }
    // Joints past their limits break.
    std::vector<Joint*> broken;
    for (Joint* j : joints_) {
        if (!j->constraint_ || !j->feedback_) {
            continue;
        }
        const btJointFeedback& fb = *j->feedback_;
        const float force = static_cast<float>(std::max(fb.m_appliedForceBodyA.length(), fb.m_appliedForceBodyB.length()));
        const float torque = static_cast<float>(std::max(fb.m_appliedTorqueBodyA.length(), fb.m_appliedTorqueBodyB.length()));
        if (force > j->breakForce_ || torque > j->breakTorque_) {
            broken.push_back(j);
        }
    }
    for (Joint* j : broken) {
        DestroyJoint(*j);
        // Stops TryBuildJoint from building the joint again while it still exists.
        j->broken_ = true;
        Object::Destroy(j);
    }
}

// Places the objects of dynamic bodies between steps by writing transforms alone; the Bullet poses
// stay at the last step. Kinematic bodies and those without a previous pose, such as after a
// teleport, are left out.
void PhysicsWorld::Interpolate(float alpha) {
    SortBodies();
    // Who was moved by game code is decided before anything is placed:
    // placing a body carries the transforms of the bodies below it along.
    std::vector<Rigidbody*>& due = impl_->placeScratch;
    due.clear();
    for (Rigidbody* b : sortedBodies_) {
        b->written_ = false;
        if (b->isKinematic_ || !b->body_ || !b->hasPreviousPose_) {
            continue;
        }
        if (b->transform()->localToWorldMatrix() != b->syncedMatrix_) {
            continue; // moved by game code since: leave it be
        }
        due.push_back(b);
    }
    for (Rigidbody* b : due) {
        glm::vec3 p;
        glm::quat q;
        if (b->interpolation_ == RigidbodyInterpolation::None) {
            // Stays at its step pose, also when a body above it was placed.
            if (b->parentBody_ == nullptr || !b->parentBody_->written_) {
                continue;
            }
            p = b->currentPosition_;
            q = b->currentRotation_;
        } else if (b->interpolation_ == RigidbodyInterpolation::Interpolate) {
            // With alpha 0.25, a body that went from x = 1 to x = 2 is shown at 1.25.
            p = glm::mix(b->previousPosition_, b->currentPosition_, alpha);
            q = SafeNormalize(glm::slerp(b->previousRotation_, b->currentRotation_, alpha));
        } else {
            // The time to look ahead: alpha 0.5 of a 0.02 step is 0.01, so a speed of 3 moves the
            // object 0.03 past its last pose.
            const float ahead = alpha * Time::FixedDeltaTime();
            p = b->currentPosition_ + ToGlm(b->body_->getLinearVelocity()) * ahead;
            const glm::vec3 w = ToGlm(b->body_->getAngularVelocity());
            const float angle = glm::length(w) * ahead;
            // Below this angle the rotation axis may have zero length and could not be normalized,
            // so the last rotation is used.
            q = angle > 1e-7f ? SafeNormalize(glm::angleAxis(angle, glm::normalize(w)) * b->currentRotation_)
                              : b->currentRotation_;
        }
        WriteBodyToTransform(*b, p, q);
        b->written_ = true;
    }
    // Done after all placements, so that the next sync takes neither the in-between poses nor the
    // transforms they dragged along for moves by game code.
    for (Rigidbody* b : due) {
        if (b->written_) {
            RefreshSyncedMatrices(*b);
        }
    }
    for (Collider* c : colliders_) {
        if (c->followBody_ != nullptr && c->followBody_->interpolation_ != RigidbodyInterpolation::None) {
            c->syncedMatrix_ = c->transform()->localToWorldMatrix();
        }
    }
}

} // namespace engine
