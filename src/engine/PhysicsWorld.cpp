/*
 * Simulates the physics of each scene in a Bullet world of its own, which appears when first asked
 * for and deletes itself once nothing is registered in it. Colliders, bodies, joints and wheels
 * register here; a solid collider below a registered body becomes a child of that body's compound
 * shape, while others get a collision object of their own. A fixed step carries moved transforms
 * into Bullet, runs the substeps, writes body poses back parents first, and then compares contacts
 * with the step before to send enter, stay and exit events. Bullet works in coordinates relative
 * to origin_, which is added or subtracted wherever positions cross the border. Event handlers may
 * change the registrations, so a busy counter delays deletion and loops run over copied lists.
 */
#include "engine/PhysicsWorld.h"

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

#include "engine/CharacterController.h"
#include "engine/Collider.h"
#include "engine/Collision.h"
#include "engine/Contacts.h"
#include "engine/Engine.h"
#include "engine/EngineSystem.h"
#include "engine/GameObject.h"
#include "engine/Joint.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/PhysicsBullet.h"
#include "engine/Rigidbody.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/WheelCollider.h"

namespace engine {

using namespace physics_detail;

// ---------------------------------------------------------------------------
// Shared helpers of the physics sources.

namespace physics_detail {

// Finds the collider behind a Bullet hit. A standalone object carries its collider in the user
// pointer, while a body carries the Rigidbody, so there the child index of the compound shape
// decides. Shapes reach their collider through ColliderOfShape.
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
        // Without a usable index the answer is clear only for a single child. With childIndex -1 a
        // compound of one shape gives that shape's collider, and a compound of three gives
        // nullptr, which callers treat as no hit.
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

// Takes the lengths of the three basis columns, so the result has no sign: a matrix scaled by (-2,
// 1, 1) gives (2, 1, 1).
glm::vec3 ScaleOf(const glm::mat4& m) {
    return glm::vec3(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
}

glm::quat RotationOf(const glm::mat4& m) {
    glm::vec3 x(m[0]);
    glm::vec3 y(m[1]);
    glm::vec3 z(m[2]);
    // A column of length zero, as from a scale of 0 on one axis, cannot be normalised, so the
    // identity rotation stands in for it.
    if (glm::dot(x, x) <= 0.0f || glm::dot(y, y) <= 0.0f || glm::dot(z, z) <= 0.0f) {
        return glm::quat(1, 0, 0, 0);
    }
    return glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(x), glm::normalize(y), glm::normalize(z))));
}

} // namespace physics_detail

namespace {

// ShiftOrigin rounds the origin to multiples of this grid. Such values are whole numbers, so
// adding and subtracting them loses little of a float's precision.
constexpr float ORIGIN_GRID = 256.0f;
// Twice the grid: after a shift the focus lies at most 128 from the new origin on each axis, far
// below this limit, so small movements do not set off another shift.
constexpr float REBASE_DISTANCE = 512.0f;
// Caps the length of casts, so that an infinite maxDistance still gives a finite end point for
// Bullet.
constexpr float MAX_QUERY_DISTANCE = 1.0e5f;
constexpr float PI = 3.14159265358979f;

std::vector<PhysicsWorld*>& Worlds() {
    // A local static is built on first use, so worlds created during the start-up of other statics
    // still find a list. It holds plain pointers; ReleaseIfEmpty deletes the worlds.
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// Steps the worlds from the engine's frame loop: after the FixedUpdate hooks
// of each fixed step, and places interpolated bodies after the Update hooks.
class WorldSystem final : public EngineSystem {
public:
    void OnFixedStep(float fixedDeltaTime) override { PhysicsWorld::StepAll(fixedDeltaTime); }
    void OnUpdate(float) override { PhysicsWorld::InterpolateAll(); }
    // Clearing the flag lets the next EnsureSystem add the system again after the engine has been
    // shut down and restarted.
    void OnShutdown() override { registered = false; }
    bool registered = false;
};

WorldSystem& System() {
    static WorldSystem system;
    return system;
}

void EnsureSystem() {
    if (!System().registered) {
        Engine::AddSystem(&System());
        System().registered = true;
    }
}

// Keeps the world alive (and the registration lists steady) while it works.
struct BusyScope {
    // A counter and not a flag, because the scopes nest: Step holds one while SyncTransforms and
    // RefreshCollider open their own. The destructor writes into the world, so methods that end in
    // ReleaseIfEmpty close the scope in an inner block first; otherwise the count would still be
    // above zero and the world would stay.
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    int& counter_;
};

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const glm::quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A transform holding NaN or infinity would poison Bullet's broadphase: such
// a placement is refused (the shape stays where it was) and reported once.
bool PlacementUsable(const glm::vec3& position, const glm::quat& rotation, const std::string& name) {
    if (Finite(position) && Finite(rotation)) {
        return true;
    }
    // One flag for the whole process, shared by all worlds and objects, so a broken transform that
    // is synced each frame does not flood the log.
    static bool reported = false;
    if (!reported) {
        reported = true;
        Log::Error("physics: the transform of \"" + name + "\" is not finite; its collider keeps its last place");
    }
    return false;
}

template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
    // Removes the first match and keeps the order of the rest. An item that is not listed is
    // ignored, so callers need not check first.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

glm::quat SafeNormalize(const glm::quat& q) {
    const float len2 = glm::dot(q, q);
    // A zero quaternion has no direction and becomes the identity. A NaN length also fails the
    // comparison and ends there.
    return len2 > 0.0f ? q / std::sqrt(len2) : glm::quat(1, 0, 0, 0);
}

// The pose of `from` (with a local point on it) relative to `ancestor`,
// in the ancestor's unscaled frame, walking the local placements so that
// nothing is lost to large world coordinates.
void RelativePose(const Transform* from, const Transform* ancestor, const glm::vec3& localPoint, glm::vec3& position,
                  glm::quat& rotation) {
    glm::vec3 p = localPoint;
    glm::quat q(1, 0, 0, 0);
    const Transform* t = from;
    // Each round takes the point and the rotation one level up, scale first, then rotation, then
    // translation. The ancestor's own position and rotation are left out, as the result is meant
    // relative to them.
    while (t != nullptr && t != ancestor) {
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        q = t->localRotation() * q;
        t = t->parent();
    }
    // Bullet's bodies carry no scale, so the ancestor's scale is multiplied into the offset. A
    // child at (1, 0, 0) below a body scaled by 2 gives (2, 0, 0). When `from` is the ancestor
    // itself the loop does nothing and just the local point is scaled.
    if (t == ancestor && ancestor != nullptr) {
        p = ancestor->localScale() * p;
        const Transform* up = ancestor->parent();
        if (up != nullptr) {
            p = up->lossyScale() * p;
        }
    }
    position = p;
    rotation = SafeNormalize(q);
}

// The volumes serve as weights when UpdateMassProperties splits a body's mass between its shapes,
// so their ratios matter more than their exact values.
float ShapeVolume(const btCollisionShape* shape) {
    float volume = 0.0f;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        volume = static_cast<float>(8.0 * h.x() * h.y() * h.z());
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        const float r = static_cast<float>(static_cast<const btSphereShape*>(shape)->getRadius());
        volume = 4.0f / 3.0f * PI * r * r * r;
        break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        const float r = static_cast<float>(capsule->getRadius());
        // The half height covers the cylinder without its caps. Radius 0.5 and a cylinder of
        // length 1 give about 0.785 for the cylinder plus 0.524 for the two half spheres, 1.309
        // together.
        const float h = static_cast<float>(capsule->getHalfHeight()) * 2.0f;
        volume = PI * r * r * h + 4.0f / 3.0f * PI * r * r * r;
        break;
    }
    // Other shapes, such as hulls, are weighted by the volume of their bounding box, which is at
    // least as large as the shape itself.
    default: {
        btVector3 lo;
        btVector3 hi;
        btTransform identity;
        identity.setIdentity();
        shape->getAabb(identity, lo, hi);
        const btVector3 d = hi - lo;
        volume = static_cast<float>(d.x() * d.y() * d.z());
        break;
    }
    }
    // The lower bound keeps the total volume above zero as soon as there is one shape, since the
    // mass shares are divided by it.
    return std::max(volume, 1e-9f);
}

// Builds a joint frame with x along the axis and z as near to the secondary axis as a right angle
// to x allows; y completes a right-handed frame.
glm::quat FrameRotation(glm::vec3 axis, glm::vec3 secondary) {
    // Written as a negated comparison so that NaN takes the fallback too.
    if (!(glm::dot(axis, axis) > 1e-12f)) {
        axis = glm::vec3(1, 0, 0);
    }
    const glm::vec3 x = glm::normalize(axis);
    glm::vec3 z = secondary - x * glm::dot(secondary, x);
    // A secondary axis parallel to the main one leaves nothing after the projection. For both (0,
    // 1, 0) the helper becomes (0, 0, 1), because x.y is 1, and the frame gets z = (1, 0, 0) and y
    // = (0, 0, 1).
    if (!(glm::dot(z, z) > 1e-8f)) {
        const glm::vec3 helper = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
        z = glm::cross(x, helper);
    }
    z = glm::normalize(z);
    const glm::vec3 y = glm::cross(z, x);
    return SafeNormalize(glm::quat_cast(glm::mat3(x, y, z)));
}

} // namespace

// ---------------------------------------------------------------------------
// The world's Bullet state and the rules of who touches whom.

struct PhysicsWorld::ContactPair {
    // a and b follow the order of Bullet's manifold, which may be the other way round in the next
    // step; GatherContacts therefore matches both orders.
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    // True while at least one of the two objects is active. A sleeping pair stays on the list, so
    // it causes no exit, but it sends no stay events.
    bool awake = true;
    // Enter reported to a's objects, to b's (or carried over from the step
    // before). A side hears stays and its exit only after its enter.
    bool reportedA = false;
    bool reportedB = false;
    std::vector<ContactPoint> points; // seen from a: normals from b towards a
    // Sum of the contact impulses along their normals, which point from b towards a. The view from
    // b is the negated vector.
    glm::vec3 impulseOnA{0.0f};
};

struct PhysicsWorld::Impl {
    // How a collider moves as far as Bullet is concerned, which need not be how its game object
    // moves: a trigger following a dynamic body counts as Kinematic, since its object is placed by
    // hand.
    enum class Motion { Static, Kinematic, Dynamic };

    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
            return ObjectsMayPair(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                  static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        }
    };

    // The order of these members matters. The dispatcher points to the configuration, and the
    // world points to the dispatcher, the broadphase, the solver and the configuration; members
    // are destroyed in reverse, so the world goes before the things it uses.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    PairFilter filter;
    std::vector<ContactPair> contacts;
    uint64_t serial = 0;
    // Reused by the queries, so that they allocate nothing once warmed up.
    std::vector<RaycastHit> hitScratch;
    std::vector<Collider*> skipScratch;
    std::vector<Collider*> overlapScratch;

    Impl()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        // Bullet then refreshes the bounds of active objects only. Code that moves a sleeping
        // object must call updateSingleAabb itself, as PlaceStandalone and ShiftOrigin do.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(ToBt(Physics::gravity()));
        world.getSolverInfo().m_numIterations = std::max(1, Physics::defaultSolverIterations);
        // These two hooks are global in Bullet and shared by all worlds. That is why
        // ChildPairCallback is static and works from the colliders alone.
        gCompoundChildShapePairCallback = &ChildPairCallback;
        gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    }

    // The body a collider is part of, or else the one it follows as a separate object; nullptr for
    // scenery and for character controllers.
    static Rigidbody* OwnerBody(const Collider& c) { return c.body_ != nullptr ? c.body_ : c.followBody_; }

    static bool DetectsCollisions(const Collider& c) {
        const Rigidbody* b = OwnerBody(c);
        return b == nullptr || b->detectCollisions_;
    }

    static Motion MotionOf(const Collider& c) {
        if (c.IsCharacterController()) {
            return Motion::Kinematic;
        }
        if (c.body_ != nullptr) {
            return c.body_->isKinematic_ ? Motion::Kinematic : Motion::Dynamic;
        }
        return c.followBody_ != nullptr ? Motion::Kinematic : Motion::Static;
    }

    // Layers, ignored pairs, shared body or object, switched-off detection.
    static bool MayTouch(const Collider& a, const Collider& b) {
        // A collider that has been taken out has no world and touches nothing, even while its exit
        // events are still going out.
        if (&a == &b || a.world_ == nullptr || a.world_ != b.world_) {
            return false;
        }
        const Rigidbody* ba = OwnerBody(a);
        // Two pieces of scenery both have nullptr as owner, so without the null test they would
        // count as parts of one body. Comparing owners also keeps a trigger that follows a body
        // from reporting that body's own shapes.
        if (ba != nullptr && ba == OwnerBody(b)) {
            return false;
        }
        if (a.gameObject() == b.gameObject()) {
            return false;
        }
        if (!DetectsCollisions(a) || !DetectsCollisions(b)) {
            return false;
        }
        if (Physics::GetIgnoreLayerCollision(a.gameObject()->layer(), b.gameObject()->layer())) {
            return false;
        }
        return !a.Ignores(&b);
    }

    // Whether the pair needs contacts at all: a trigger with anything that
    // moves, solid shapes only when one of them is a dynamic body.
    static bool PairWanted(const Collider& a, const Collider& b) {
        // Two kinematic solids are refused, since neither could be pushed, while a kinematic
        // trigger against static scenery is wanted because one side can move. Two static triggers
        // are refused.
        if (!MayTouch(a, b)) {
            return false;
        }
        const Motion ma = MotionOf(a);
        const Motion mb = MotionOf(b);
        if (a.isTrigger_ || b.isTrigger_) {
            return ma != Motion::Static || mb != Motion::Static;
        }
        return ma == Motion::Dynamic || mb == Motion::Dynamic;
    }

    // Calls fn with the collider of a standalone object, or with those of a body in turn until one
    // call returns true. A body without colliders, or an object marked as neither kind, gives
    // false.
    template <class Fn>
    static bool AnyCollider(const btCollisionObject* object, Fn&& fn) {
        if (object == nullptr) {
            return false;
        }
        if (object->getUserIndex() == KIND_COLLIDER) {
            return fn(*static_cast<Collider*>(object->getUserPointer()));
        }
        if (object->getUserIndex() == KIND_BODY) {
            for (Collider* c : static_cast<Rigidbody*>(object->getUserPointer())->colliders_) {
                if (fn(*c)) {
                    return true;
                }
            }
        }
        return false;
    }

    static bool ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) {
        // Bullet pairs whole objects, so one wanted combination is enough to keep the pair;
        // ChildPairCallback then sorts out the single shapes. The answer is read from colliders_,
        // which must be up to date before a proxy is refreshed.
        return AnyCollider(a, [&](const Collider& ca) {
            return AnyCollider(b, [&](const Collider& cb) { return PairWanted(ca, cb); });
        });
    }

    static bool ChildPairCallback(const btCollisionShape* shape0, const btCollisionShape* shape1) {
        const Collider* a = ColliderOfShape(shape0);
        const Collider* b = ColliderOfShape(shape1);
        // Returning true lets Bullet test the pair. A shape that belongs to no collider has no
        // rules to apply and is let through.
        if (a == nullptr || b == nullptr) {
            return true;
        }
        return PairWanted(*a, *b);
    }

    // The tests shared by the queries, with the caller's filter last because it may be the
    // dearest. The collectors ask once for the broadphase and again for each hit, so a filter can
    // be called several times for one collider and must not count its calls.
    static bool ColliderPasses(const PhysicsWorld& world, const Collider& c, const QueryOptions& options) {
        if (c.world_ != &world || !DetectsCollisions(c)) {
            return false;
        }
        if (!options.hitTriggers && c.isTrigger_) {
            return false;
        }
        const int layer = c.gameObject()->layer();
        if ((options.layerMask & (1 << layer)) == 0) {
            return false;
        }
        return options.filter == nullptr || (*options.filter)(c);
    }

    static bool ObjectPasses(const PhysicsWorld& world, const btCollisionObject* object, const QueryOptions& options) {
        return AnyCollider(object, [&](const Collider& c) { return ColliderPasses(world, c, options); });
    }

    // Ray callback: the nearest hit, or every hit (nearest per collider).
    struct RayCollector final : btCollisionWorld::RayResultCallback {
        // With `every` null the collector narrows to the nearest hit in `best`; otherwise it
        // appends each accepted hit to that list and leaves the removal of duplicates to
        // KeepNearestPerCollider. The references and pointers must outlive the query.
        RayCollector(const PhysicsWorld& w, const QueryOptions& o, const btVector3& f, const btVector3& t,
                     std::vector<RaycastHit>* every)
            : world(w), options(o), from(f), to(t), all(every) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return ObjectPasses(world, static_cast<const btCollisionObject*>(proxy->m_clientObject), options);
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Bullet reports the child of a compound in the same field as the triangle of a mesh,
            // so one number serves both; -1 means that neither was given.
            const int part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = ResolveCollider(r.m_collisionObject, part);
            if (c == nullptr || !ColliderPasses(world, *c, options)) {
                // Returning the fraction unchanged drops this hit without shortening the ray, so
                // that shapes behind a rejected one are still found.
                return m_closestHitFraction;
            }
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            const btVector3 dir = to - from;
            // The normal is turned against the ray. Hitting the back of a triangle would otherwise
            // give a normal pointing along the ray.
            if (n.dot(dir) > 0) {
                n = -n;
            }
            if (n.length2() > 0) {
                n.normalize();
            }
            RaycastHit hit;
            hit.collider = c;
            hit.distance = static_cast<float>(r.m_hitFraction * dir.length());
            // The ray runs in Bullet coordinates, and adding origin_ turns the point into a world
            // position. On a ray of length 10 a fraction of 0.25 gives a distance of 2.5.
            hit.point = ToGlm(from.lerp(to, r.m_hitFraction)) + world.origin_;
            hit.normal = ToGlm(n);
            const bool mesh = r.m_collisionObject->getUserIndex() == KIND_COLLIDER &&
                              r.m_collisionObject->getCollisionShape()->isConcave();
            // The part number of a compound is a child index and not a triangle, so it is passed
            // on just for standalone concave meshes.
            hit.triangleIndex = mesh ? part : -1;
            // Bullet's hasHit() looks at this pointer, so it must be set for accepted hits alone.
            m_collisionObject = r.m_collisionObject;
            if (all == nullptr) {
                // A smaller closest fraction makes Bullet discard whatever lies farther away, so
                // the last accepted hit is the nearest one.
                m_closestHitFraction = r.m_hitFraction;
                best = hit;
                return r.m_hitFraction;
            }
            all->push_back(hit);
            return m_closestHitFraction;
        }

        const PhysicsWorld& world;
        const QueryOptions& options;
        btVector3 from;
        btVector3 to;
        std::vector<RaycastHit>* all;
        RaycastHit best;
    };

    // Convex sweep callback, the same two ways; colliders in `skip` are ignored.
    struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
        SweepCollector(const PhysicsWorld& w, const QueryOptions& o, float length, const btVector3& direction,
                       std::vector<RaycastHit>* every, const std::vector<Collider*>* skipped)
            : world(w), options(o), distance(length), dir(direction), all(every), skip(skipped) {}

        // A linear search, suited to the few shapes a cast starts in; a null list skips nothing.
        bool Skipped(const Collider* c) const {
            return skip != nullptr && std::find(skip->begin(), skip->end(), c) != skip->end();
        }

        // Shapes the cast starts in are left out before the (costly) sweep.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // A body passes when at least one of its colliders is wanted. Others in the same
            // compound may still be on the skip list, which is why addSingleResult tests the
            // single collider again.
            return AnyCollider(static_cast<const btCollisionObject*>(proxy->m_clientObject), [&](const Collider& c) {
                return ColliderPasses(world, c, options) && !Skipped(&c);
            });
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const int part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = ResolveCollider(r.m_hitCollisionObject, part);
            if (c == nullptr || !ColliderPasses(world, *c, options)) {
                return m_closestHitFraction;
            }
            if (Skipped(c)) {
                return m_closestHitFraction;
            }
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.dot(dir) > 0) {
                n = -n;
            }
            if (n.length2() > 0) {
                n.normalize();
            }
            RaycastHit hit;
            hit.collider = c;
            hit.distance = static_cast<float>(r.m_hitFraction) * distance;
            // In spite of its name Bullet fills this field with a point in its world space, so
            // origin_ is the sole correction.
            hit.point = ToGlm(r.m_hitPointLocal) + world.origin_;
            hit.normal = ToGlm(n);
            const bool mesh = r.m_hitCollisionObject->getUserIndex() == KIND_COLLIDER &&
                              r.m_hitCollisionObject->getCollisionShape()->isConcave();
            hit.triangleIndex = mesh ? part : -1;
            if (all == nullptr) {
                // The closest fraction starts at 1, so a first hit at exactly the end of the sweep
                // would fail the comparison; `found` lets it in.
                if (r.m_hitFraction < m_closestHitFraction || !found) {
                    m_closestHitFraction = r.m_hitFraction;
                    best = hit;
                    // Kept in Bullet space for MoveController, which works there and converts only
                    // when it fills in its hits.
                    bestPointLocal = r.m_hitPointLocal;
                    found = true;
                }
                return m_closestHitFraction;
            }
            all->push_back(hit);
            return m_closestHitFraction;
        }

        const PhysicsWorld& world;
        const QueryOptions& options;
        float distance;
        btVector3 dir;
        std::vector<RaycastHit>* all;
        const std::vector<Collider*>* skip;
        RaycastHit best;
        btVector3 bestPointLocal{0, 0, 0};
        bool found = false;
    };

    // Contact test callback: the colliders a probe object overlaps.
    struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
        OverlapCollector(const PhysicsWorld& w, const QueryOptions& o, const btCollisionObject* p,
                         std::vector<Collider*>& out)
            : world(w), options(o), probe(p), found(out) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return ObjectPasses(world, static_cast<const btCollisionObject*>(proxy->m_clientObject), options);
        }

        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet may pass the probe as the first or the second object. The index must come
            // from the other side, as it names the child of the shape that was found.
            const bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider* c = ResolveCollider(other, probeFirst ? index1 : index0);
            // Contact points are also reported for shapes slightly apart, so a gap of more than
            // 0.0001 does not count as overlap. A shape may give several points, and the search
            // keeps it on the list once.
            if (c != nullptr && cp.getDistance() <= 1e-4f && ColliderPasses(world, *c, options) &&
                std::find(found.begin(), found.end(), c) == found.end()) {
                found.push_back(c);
            }
            return 0;
        }

        const PhysicsWorld& world;
        const QueryOptions& options;
        const btCollisionObject* probe;
        std::vector<Collider*>& found;
    };

    // Contact test callback for the character controller's recovery: the
    // deepest push out of each solid shape it overlaps.
    struct PenetrationCollector final : btCollisionWorld::ContactResultCallback {
        PenetrationCollector(const PhysicsWorld& w, const QueryOptions& o, const btCollisionObject* p)
            : world(w), options(o), probe(p) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // The probe here is the controller's own object, which is part of the world and would
            // otherwise find itself.
            return proxy->m_clientObject != probe &&
                   ObjectPasses(world, static_cast<const btCollisionObject*>(proxy->m_clientObject), options);
        }

        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            const bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider* c = ResolveCollider(other, probeFirst ? index1 : index0);
            if (c == nullptr || !ColliderPasses(world, *c, options)) {
                return 0;
            }
            // Bullet's distance is negative inside a shape: -0.05 becomes a depth of 0.05. Depths
            // up to 0.0001 count as touching and cause no push.
            const float depth = -static_cast<float>(cp.getDistance());
            if (depth <= 1e-4f) {
                return 0;
            }
            // The normal on B points towards A.
            glm::vec3 n = ToGlm(cp.m_normalWorldOnB);
            // The push must lead out of the other shape towards the probe. Bullet's normal points
            // towards the first object, so it is reversed when the probe is the second.
            if (!probeFirst) {
                n = -n;
            }
            for (auto& entry : pushes) {
                if (entry.collider == c) {
                    // Several points of one shape mostly describe the same overlap, so the deepest
                    // stands for them.
                    if (depth > entry.depth) {
                        entry.depth = depth;
                        entry.normal = n;
                    }
                    return 0;
                }
            }
            pushes.push_back({c, n, depth});
            return 0;
        }

        struct Push {
            Collider* collider;
            glm::vec3 normal;
            float depth;
        };
        const PhysicsWorld& world;
        const QueryOptions& options;
        const btCollisionObject* probe;
        std::vector<Push> pushes;
    };
};

// ---------------------------------------------------------------------------
// Lifetime.

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    // Serial numbers are not reused, unlike addresses. StepAll uses them to tell a world from a
    // new one allocated at the same place.
    static uint64_t nextSerial = 0;
    impl_->serial = ++nextSerial;
}

// Takes the world off the list so that StepAll and ForScene no longer find it; the Bullet state
// goes with impl_.
PhysicsWorld::~PhysicsWorld() { EraseOne(Worlds(), this); }

// Looks up the scene's world and, if asked to, makes one. The caller does not own the result. A
// new world to which nothing is ever added is deleted at the end of the next Step that runs in it.
PhysicsWorld* PhysicsWorld::ForScene(Scene* scene, bool create) {
    if (scene == nullptr) {
        return nullptr;
    }
    for (PhysicsWorld* w : Worlds()) {
        if (w->scene_ == scene) {
            return w;
        }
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

void PhysicsWorld::ReleaseIfEmpty() {
    // Deletes the world once its lists are empty and no scope is open. A caller must not touch a
    // member after this call, so it comes last in the methods that use it.
    if (busy_ == 0 && colliders_.empty() && attached_.empty() && bodies_.empty() && joints_.empty() &&
        wheels_.empty()) {
        delete this;
    }
}

void PhysicsWorld::StepAll(float deltaTime) {
    // Handlers running inside a step may create or delete worlds, so the loop uses a copy. A world
    // made meanwhile waits for the next step.
    std::vector<std::pair<PhysicsWorld*, uint64_t>> worlds;
    for (PhysicsWorld* w : Worlds()) {
        worlds.emplace_back(w, w->impl_->serial);
    }
    for (const auto& [world, serial] : worlds) {
        const auto& live = Worlds();
        // The pointer is looked for in the live list before it is followed; the serial then rules
        // out a new world at an old address.
        if (std::find(live.begin(), live.end(), world) != live.end() && world->impl_->serial == serial) {
            world->Step(deltaTime);
        }
    }
}

void PhysicsWorld::InterpolateAll() {
    const float fixed = Time::FixedDeltaTime();
    // The share of a fixed step that has passed since the last one. With a step of 0.02, a fixed
    // time of 1.02 and a game time of 1.03 alpha is 0.5. Without a usable step length the newest
    // pose is shown.
    const float alpha = fixed > 0.0f ? std::clamp((Time::GameTime() - Time::FixedTime()) / fixed, 0.0f, 1.0f) : 1.0f;
    for (PhysicsWorld* w : Worlds()) {
        w->Interpolate(alpha);
    }
}

// ---------------------------------------------------------------------------
// Colliders.

namespace {

Rigidbody* FindRegisteredBody(const Transform* start, const PhysicsWorld* world) {
    // The search begins on the object itself and goes upwards, so the nearest body wins. One that
    // is not registered in this world, because it is switched off for example, is passed over and
    // the next one up takes its colliders.
    for (const Transform* t = start; t != nullptr; t = t->parent()) {
        for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>()) {
            if (rb->world() == world) {
                return rb;
            }
        }
    }
    return nullptr;
}

} // namespace

void PhysicsWorld::AddCollider(Collider& c) {
    if (c.world_ != nullptr) {
        return;
    }
    {
        BusyScope busy(busy_);
        Rigidbody* rb = c.IsCharacterController() ? nullptr : FindRegisteredBody(c.transform(), this);
        // Just solid colliders whose shape may join go into the compound. A trigger or an
        // unsuitable shape gets its own object, which follows the body if there is one; a
        // character controller follows nothing.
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
        // The other side's exit handlers run inside this call. After ReleaseIfEmpty below, the
        // world may be gone.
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
    // Cleared before the exits go out, so that handlers see the collider as removed and may
    // already add it again.
    c.world_ = nullptr;
    EndContactsOf(c);
}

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

// Gives the collider a Bullet object of its own. The synced values record what the shape was built
// from, and SyncTransforms compares against them to find later changes.
void PhysicsWorld::AddStandalone(Collider& c, Rigidbody* follow) {
    c.world_ = this;
    c.body_ = nullptr;
    c.followBody_ = follow;
    const glm::mat4& m = c.transform()->localToWorldMatrix();
    c.syncedMatrix_ = m;
    c.syncedScale_ = ScaleOf(m);
    c.syncedLayer_ = c.gameObject()->layer();
    c.shape_ = c.CreateShape(c.syncedScale_);
    // Links the shape back to its collider; the callbacks that get nothing but a shape depend on
    // it.
    c.shape_->setUserPointer(&c);
    if (follow != nullptr) {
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
    if (c.isTrigger_) {
        // Contacts are still found for a trigger, but the solver applies no forces to them.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    obj.setCollisionFlags(flags);
    // Scenery sleeps, so that Bullet does not refresh its bounds every step
    // (the sync does when it moves); moving shapes never sleep.
    obj.forceActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Bullet multiplies the values of the two objects, so storing square roots gives their
    // geometric mean. Frictions of 0.4 and 0.9 combine to 0.6, and two of 0.6 stay at 0.6.
    // Bounciness is treated alike.
    obj.setFriction(std::sqrt(std::max(0.0f, c.friction_)));
    obj.setRestitution(std::sqrt(std::clamp(c.bounciness_, 0.0f, 1.0f)));
    // Placed before it is added, so the broadphase receives correct bounds at once.
    // PlaceStandalone skips its own bounds update here, as there is no proxy yet.
    PlaceStandalone(c);
    obj.setInterpolationWorldTransform(obj.getWorldTransform());
    // With an overlap callback installed Bullet asks PairFilter in place of comparing groups and
    // masks, so whom the object meets is decided there.
    const int group = moving ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter;
    impl_->world.addCollisionObject(&obj, group, btBroadphaseProxy::AllFilter);
    colliders_.push_back(&c);
    if (c.IsCharacterController()) {
        controllers_.push_back(static_cast<CharacterController*>(&c));
    }
}

void PhysicsWorld::RemoveStandalone(Collider& c) {
    if (c.object_) {
        // The object leaves the world before it is freed, and it is freed before the shape it
        // points to.
        impl_->world.removeCollisionObject(c.object_.get());
    }
    c.object_.reset();
    c.shape_.reset();
    c.followBody_ = nullptr;
    EraseOne(colliders_, &c);
    if (c.IsCharacterController()) {
        EraseOne(controllers_, static_cast<CharacterController*>(&c));
    }
}

// Sets the Bullet pose by one of three routes: from the followed body, upright for a character
// controller, or from the transform for scenery.
void PhysicsWorld::PlaceStandalone(Collider& c) {
    glm::vec3 position;
    glm::quat rotation;
    if (c.followBody_ != nullptr && c.followBody_->body_) {
        // Straight from the body's Bullet pose, without the detour through
        // world coordinates.
        const btTransform& bt = c.followBody_->body_->getWorldTransform();
        const glm::quat r = SafeNormalize(ToGlm(bt.getRotation()));
        // The origin of a Bullet body is its centre of mass, while bodyLocalPosition_ counts from
        // the game object. With the centre of mass at (0, 0.5, 0) a trigger at (0, 2, 0) lies 1.5
        // above the Bullet origin.
        position = ToGlm(bt.getOrigin()) + r * (c.bodyLocalPosition_ - c.followBody_->comInUse_);
        rotation = r * c.bodyLocalRotation_;
    } else if (c.IsCharacterController()) {
        // Relative to the world origin first, so that nothing is lost far out.
        const Transform* t = c.transform();
        position = (t->position() - origin_) + t->rotation() * (t->lossyScale() * c.ShapeCenter());
        // The capsule stays upright whatever the rotation of the object; just its centre offset
        // turns with it.
        rotation = glm::quat(1, 0, 0, 0);
    } else {
        position = c.transform()->TransformPoint(c.ShapeCenter()) - origin_;
        rotation = SafeNormalize(c.transform()->rotation());
    }
    // A refused placement leaves the old pose and the old bounds in force.
    if (!PlacementUsable(position, rotation, c.gameObject()->name())) {
        return;
    }
    c.object_->setWorldTransform(MakeTransform(position, rotation));
    if (c.object_->getBroadphaseHandle() != nullptr) {
        impl_->world.updateSingleAabb(c.object_.get());
    }
}

// Builds the shape anew for the present scale and swaps it in. The collider stays registered, so
// its contact pairs are kept and no exit events are sent, unlike with RefreshCollider.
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
                // The new shape takes over the old placement but goes to the end of the compound,
                // so child indices may change. The old shape is freed only later, when c.shape_ is
                // replaced.
                const btTransform t = compound.getChildTransform(i);
                compound.removeChildShapeByIndex(i);
                compound.addChildShape(t, shape.get());
                break;
            }
        }
        c.shape_ = std::move(shape);
        UpdateMassProperties(body);
        // Cached contacts may refer to the old shape or to an old child index, so Bullet is made
        // to find them again.
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body.body_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
    } else {
        // The object must point to the new shape before the assignment below frees the old one.
        c.object_->setCollisionShape(shape.get());
        c.object_->setFriction(std::sqrt(std::max(0.0f, c.friction_)));
        c.object_->setRestitution(std::sqrt(std::clamp(c.bounciness_, 0.0f, 1.0f)));
        c.shape_ = std::move(shape);
        PlaceStandalone(c);
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(c.object_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
    }
}

void PhysicsWorld::AttachToBody(Collider& c, Rigidbody& body) {
    // Makes the collider a child of the body's compound. It gets no object of its own and is
    // listed in attached_ in place of colliders_.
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
    // Placed relative to the centre of mass in use so far; UpdateMassProperties then finds the new
    // one and moves the children accordingly.
    body.compound_->addChildShape(MakeTransform(c.bodyLocalPosition_ - body.comInUse_, c.bodyLocalRotation_),
                                  c.shape_.get());
    body.colliders_.push_back(&c);
    attached_.push_back(&c);
    UpdateMassProperties(body);
    // The pairs of the body were filtered without this collider. A new proxy makes Bullet ask
    // again, which works because colliders_ already contains it.
    RefreshProxy(body.body_.get());
}

void PhysicsWorld::DetachFromBody(Collider& c) {
    Rigidbody* body = c.body_;
    if (body == nullptr) {
        return;
    }
    // Undoes AttachToBody but leaves world_ set; the caller clears it and ends the contacts.
    btCompoundShape& compound = *body->compound_;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        if (compound.getChildShape(i) == c.shape_.get()) {
            compound.removeChildShapeByIndex(i);
            break;
        }
    }
    EraseOne(body->colliders_, &c);
    EraseOne(attached_, &c);
    c.body_ = nullptr;
    // Freed only after the compound has let go of the shape.
    c.shape_.reset();
    if (body->body_) {
        UpdateMassProperties(*body);
        // Child indices of the compound changed: contact caches start anew.
        impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body->body_->getBroadphaseHandle(),
                                                                         &impl_->dispatcher);
        RefreshProxy(body->body_.get());
    }
}

void PhysicsWorld::RefreshProxy(btCollisionObject* object) {
    if (object != nullptr && object->getBroadphaseHandle() != nullptr) {
        // Bullet drops the proxy and makes a new one, so that the pair filter is asked again for
        // its neighbours. Its answers are otherwise kept for as long as two bounds overlap.
        impl_->world.refreshBroadphaseProxy(object);
    }
}

void PhysicsWorld::RefreshPair(Collider& a, Collider& b) {
    if (a.world_ != this || b.world_ != this) {
        return;
    }
    // Refreshing one side is enough, since a pair exists once and is looked for again from either
    // object.
    btCollisionObject* objectA = a.body_ != nullptr ? a.body_->body_.get() : a.object_.get();
    RefreshProxy(objectA);
    (void)b;
}

// Bounds of the shape in its Bullet pose, turned into world coordinates. They show the last sync
// or step and not a transform changed since; without a shape or an object they are the default
// Bounds.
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

bool PhysicsWorld::RaycastCollider(const Collider& c, const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance, RaycastHit& hit) const {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || c.shape_ == nullptr) {
        return false;
    }
    const btCollisionObject* object = c.body_ != nullptr ? c.body_->body_.get() : c.object_.get();
    if (object == nullptr) {
        return false;
    }
    btTransform t = object->getWorldTransform();
    if (c.body_ != nullptr) {
        // A body's Bullet pose belongs to the whole compound, so the pose of this shape is the
        // body's pose times its place within it, measured from the centre of mass.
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
    hit.collider = const_cast<Collider*>(&c);
    return true;
}

// ---------------------------------------------------------------------------
// Bodies.

void PhysicsWorld::BodyPose(const Rigidbody& body, glm::vec3& position, glm::quat& rotation) const {
    // Turns the Bullet pose back into that of the game object. With the centre of mass at (0, 1,
    // 0), no rotation and a zero origin_, a Bullet height of 5 means an object height of 4. The
    // body must have its Bullet part.
    const btTransform& t = body.body_->getWorldTransform();
    rotation = SafeNormalize(ToGlm(t.getRotation()));
    position = ToGlm(t.getOrigin()) - rotation * body.comInUse_ + origin_;
}

namespace {

// Copies the settings of the Rigidbody into Bullet. It can be called again at any time, and
// AddBody and RefreshBody call it twice because adding a body to the world overwrites part of it.
void ApplyBodySettings(Rigidbody& body, btRigidBody& rb, const glm::vec3& inertia) {
    // setMassProps marks a body of mass 0 as static, so both flags are cleared first; a body that
    // has turned dynamic would otherwise keep its old kind.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (body.isKinematic()) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        rb.setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, as it moves by being placed and not through
        // forces.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.setCollisionFlags(flags);
        rb.setMassProps(body.mass(), ToBt(inertia));
        // The ordinary setter does not leave this state, so it is forced once a body turns
        // dynamic. Without that the body could never sleep.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) {
            rb.forceActivationState(ACTIVE_TAG);
        }
        // Any change of settings wakes a dynamic body, so that it reacts to a new mass, gravity or
        // constraint.
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    if (body.useGravity()) {
        // The flag decides whether the world's gravity is given to the body, and both branches
        // also set the value directly so that it holds at once.
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(ToBt(Physics::gravity()));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
    // Bullet's own damping is off because Substep applies drag itself after each substep.
    rb.setDamping(0, 0);
    rb.setSleepingThresholds(Physics::sleepLinearThreshold, Physics::sleepAngularThreshold);
    const RigidbodyConstraints c = body.constraints();
    // A factor of 0 on an axis cancels forces and impulses along it, which freezes that axis
    // without a constraint; 1 leaves it free.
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
        // Continuous detection is scaled to the thinnest side of the bounds. Extents of (2, 0.5,
        // 1) give a motion threshold of 0.25 and a swept sphere of radius 0.2. The minimum of 0.01
        // keeps the threshold above zero, which would switch the detection off.
        const float smallest = static_cast<float>(std::max(btScalar(0.01), std::min(d.x(), std::min(d.y(), d.z()))));
        rb.setCcdMotionThreshold(smallest * 0.5f);
        rb.setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
    }
}

} // namespace

// Starts with an empty compound, then draws in the colliders, wheels and joints that were waiting
// for this body or belonged to one farther up.
void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.world_ != nullptr) {
        return;
    }
    BusyScope busy(busy_);
    body.world_ = this;
    body.compound_ = std::make_unique<btCompoundShape>(true, 0);
    body.comInUse_ = body.centerOfMassSet_ ? body.centerOfMass_ : glm::vec3(0.0f);
    // A provisional value until the first collider arrives and UpdateMassProperties works out the
    // real one; a body without colliders keeps it.
    body.inertia_ = glm::vec3(body.mass_ * 0.1f);
    btRigidBody::btRigidBodyConstructionInfo info(body.isKinematic_ ? 0.0f : body.mass_, nullptr, body.compound_.get(),
                                                  ToBt(body.inertia_));
    // No motion state is passed, so Bullet does not write to the transform by itself; Step does
    // that.
    body.body_ = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *body.body_;
    rb.setUserPointer(&body);
    rb.setUserIndex(KIND_BODY);
    const Transform* t = body.transform();
    const glm::quat rotation = SafeNormalize(t->rotation());
    const btTransform pose = MakeTransform(t->position() - origin_ + rotation * body.comInUse_, rotation);
    rb.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between these two poses, so
    // equal ones mean that it starts at rest.
    rb.setInterpolationWorldTransform(pose);
    ApplyBodySettings(body, rb, body.inertia_);
    // Velocities set before the body was registered, or saved by RemoveBody, take effect here.
    rb.setLinearVelocity(ToBt(body.velocity_));
    rb.setAngularVelocity(ToBt(body.angularVelocity_));
    impl_->world.addRigidBody(&rb, body.isKinematic_ ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    ApplyBodySettings(body, rb, body.inertia_); // addRigidBody resets the gravity
    bodies_.push_back(&body);
    bodiesSorted_ = false;
    body.syncedMatrix_ = t->localToWorldMatrix();
    body.currentPosition_ = t->position();
    body.currentRotation_ = rotation;
    // There is no older pose to blend from yet, so Interpolate leaves the body alone until the
    // first step has written one.
    body.hasPreviousPose_ = false;

    // Colliders below that now belong to this body move into it.
    for (Collider* c : body.gameObject()->GetComponentsInChildren<Collider>(false)) {
        // The loop walks the hierarchy and not colliders_, because RefreshCollider changes that
        // list. Colliders not registered here are left out, as they find the body when they are
        // added.
        if (c->world_ != this || c->body_ == &body || c->followBody_ == &body || c->IsCharacterController()) {
            continue;
        }
        // True just when this body is the nearest one above; a collider below another registered
        // body in between stays with that one.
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
    // Joints that lacked this body can be built now; for the others the call returns at once.
    for (Joint* j : joints_) {
        TryBuildJoint(*j);
    }
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    if (body.world_ != this) {
        return;
    }
    {
        BusyScope busy(busy_);
        // Joints let go (and wait for their bodies again).
        const std::vector<Joint*> joints = body.joints_;
        // Constraints hold references into the Bullet body, so they go first. The loop uses a copy
        // because DestroyJoint removes entries from body.joints_.
        for (Joint* j : joints) {
            DestroyJoint(*j);
        }
        // Keep the motion for a later return to the world.
        body.velocity_ = body.velocity();
        body.angularVelocity_ = body.angularVelocity();

        // DetachFromBody shortens body.colliders_, hence the copy. The list is used again below to
        // find the colliders a new place.
        std::vector<Collider*> released = body.colliders_;
        for (Collider* c : released) {
            DetachFromBody(*c);
            c->world_ = nullptr;
            EndContactsOf(*c);
        }
        // Followers are gathered first because RemoveStandalone erases from colliders_.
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
        // The wheels stay registered in the world without a body, and the next one above may take
        // them over.
        for (WheelCollider* w : body.wheels_) {
            w->body_ = nullptr;
            w->grounded_ = false;
        }
        body.wheels_.clear();

        impl_->world.removeRigidBody(body.body_.get());
        // The Bullet body is freed before the compound, to which it points.
        body.body_.reset();
        body.compound_.reset();
        body.world_ = nullptr;
        EraseOne(bodies_, &body);
        // sortedBodies_ may still hold the removed body. Step and Interpolate call SortBodies
        // before they read it, and this flag makes that call rebuild the list.
        bodiesSorted_ = false;
        for (Rigidbody* other : bodies_) {
            // Clears the pointers of bodies below this one, which would dangle if the body were
            // destroyed before the next sort.
            if (other->parentBody_ == &body) {
                other->parentBody_ = nullptr;
            }
        }

        // Colliders still in play go back as static scenery or join the next body up.
        if (body.gameObject()->activeInHierarchy()) {
            for (Collider* c : released) {
                // Exit handlers may have switched a collider off in the meantime, and one that has
                // moved to another scene belongs in another world.
                if (c->isActiveAndEnabled() && c->gameObject()->scene() == scene_) {
                    AddCollider(*c);
                }
            }
            for (WheelCollider* w : wheels_) {
                // The wheel's place on its new body is not worked out here; SyncTransforms does
                // that before the next step.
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

void PhysicsWorld::RefreshBody(Rigidbody& body) {
    if (body.world_ != this || !body.body_) {
        return;
    }
    BusyScope busy(busy_);
    btRigidBody& rb = *body.body_;
    // Bullet sorts a body into its lists when it is added, so a change between kinematic and
    // dynamic needs a removal and a new addition. The new proxy also has its pairs filtered again.
    impl_->world.removeRigidBody(&rb);
    ApplyBodySettings(body, rb, body.inertia_);
    impl_->world.addRigidBody(&rb, body.isKinematic_ ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    ApplyBodySettings(body, rb, body.inertia_);
    // Followers have their own proxies, but their filter answers depend on this body, such as
    // whether it detects collisions.
    for (Collider* c : colliders_) {
        if (c->followBody_ == &body) {
            RefreshProxy(c->object_.get());
        }
    }
}

// Works out centre of mass, inertia, friction and bounciness from the attached shapes. To be
// called whenever shapes are added, removed or moved; SyncTransforms collects moves in massDirty_
// so that each body is done once.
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
        // Child positions are weighted by volume. Shapes of volume 1 and 3 at x = 0 and x = 4 give
        // a sum of 12, divided by 4 a centre of mass at x = 3.
        centroid += volumes[static_cast<size_t>(i)] * (c != nullptr ? c->bodyLocalPosition_ : glm::vec3(0.0f));
    }
    glm::vec3 com(0.0f);
    // A centre of mass set by the user wins over the computed one.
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
        // Each shape gets its share by volume. A body of mass 8 with shapes of volume 1 and 3 has
        // parts of mass 2 and 6.
        const float m = body.mass_ * volumes[static_cast<size_t>(i)] / totalVolume;
        btVector3 local;
        compound.getChildShape(i)->calculateLocalInertia(m, local);
        const glm::mat3 r = glm::mat3_cast(c->bodyLocalRotation_);
        const glm::mat3 diag(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z()));
        // Turns the shape's own inertia from its axes into those of the body.
        glm::mat3 part = r * diag * glm::transpose(r);
        const glm::vec3 d = c->bodyLocalPosition_ - com;
        // The parallel axis theorem adds the part due to the distance from the centre of mass. A
        // mass of 2 at (0, 3, 0) adds 18 around x and z and nothing around y.
        part += m * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
        inertia += part;
        // Children are placed relative to the new centre of mass. Passing false puts off the
        // bounds of the compound, which are then computed once after the loop.
        compound.updateChildTransform(i, MakeTransform(c->bodyLocalPosition_ - com, c->bodyLocalRotation_), false);
    }
    compound.recalculateLocalAabb();
    // Bullet takes three values along the body's axes, so the terms off the diagonal are dropped.
    glm::vec3 diagonal = count > 0 ? glm::vec3(inertia[0][0], inertia[1][1], inertia[2][2]) : glm::vec3(body.mass_ * 0.1f);
    const float floor = std::max(1e-6f, body.mass_ * 1e-6f);
    // Bullet treats an inertia of 0 as one that cannot be turned, so thin or tiny shapes get a
    // small minimum.
    diagonal = glm::max(diagonal, glm::vec3(floor));

    // Keep the object where it is while its centre of mass moves.
    btRigidBody& rb = *body.body_;
    btTransform pose = rb.getWorldTransform();
    const glm::quat rotation = ToGlm(pose.getRotation());
    // The Bullet origin moves with the centre of mass. If it rises by 1 in an unrotated body, the
    // Bullet pose rises by 1 as well and BodyPose still gives the same object position.
    pose.setOrigin(pose.getOrigin() + ToBt(rotation * (com - body.comInUse_)));
    body.comInUse_ = com;
    body.inertia_ = diagonal;
    rb.setWorldTransform(pose);
    // Moved together with the pose, so that the shift is not taken for motion.
    rb.setInterpolationWorldTransform(pose);

    float friction = 0.0f;
    float bounce = 0.0f;
    for (const Collider* c : body.colliders_) {
        // A body has one friction and one bounciness for its whole compound, so the plain average
        // of its colliders is used, however large each of them is.
        friction += c->friction_;
        bounce += c->bounciness_;
    }
    if (!body.colliders_.empty()) {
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
    const std::vector<Joint*> joints = body.joints_;
    // Joint anchors are given to Bullet relative to the centre of mass and are wrong once it
    // moves. The stored connected frame outlives DestroyJoint, so the rebuilt joint holds the
    // bodies as before.
    for (Joint* j : joints) {
        DestroyJoint(*j);
    }
    for (Joint* j : joints) {
        TryBuildJoint(*j);
    }
}

// Teleports the Bullet body to its transform. Its velocity stays as it is, and an unusable
// transform changes nothing.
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
    // Equal poses tell Bullet that the body did not move there. With keepKinematicVelocity the old
    // one stays, and a kinematic body gets a velocity from the difference.
    if (!keepKinematicVelocity) {
        rb.setInterpolationWorldTransform(pose);
    }
    if (!body.isKinematic_) {
        rb.activate(true);
    }
    impl_->world.updateSingleAabb(&rb);
    body.currentPosition_ = position;
    body.currentRotation_ = rotation;
    // Stops Interpolate from blending between the places before and after the jump.
    body.hasPreviousPose_ = false;
}

void PhysicsWorld::WriteBodyToTransform(Rigidbody& body, const glm::vec3& position, const glm::quat& rotation) {
    body.transform()->SetPositionAndRotation(position, rotation);
}

// To be called after the code itself has written a transform; SyncTransforms would otherwise take
// that for a move by the game and teleport the body.
void PhysicsWorld::RefreshSyncedMatrices(Rigidbody& body) {
    body.syncedMatrix_ = body.transform()->localToWorldMatrix();
    for (Collider* c : body.colliders_) {
        c->syncedMatrix_ = c->transform()->localToWorldMatrix();
    }
}

// Orders the bodies by their depth in the hierarchy, because writing a parent's transform moves
// its children. A root has depth 0 and a grandchild 2, whether or not the objects between them
// have bodies.
void PhysicsWorld::SortBodies() {
    if (bodiesSorted_) {
        return;
    }
    for (Rigidbody* b : bodies_) {
        b->depth_ = 0;
        b->parentBody_ = nullptr;
        for (const Transform* t = b->transform()->parent(); t != nullptr; t = t->parent()) {
            ++b->depth_;
            // The first registered body met on the way up is the nearest; the walk goes on just to
            // count the depth.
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
    // The stable sort leaves bodies of equal depth in the order in which they were added.
    std::stable_sort(sortedBodies_.begin(), sortedBodies_.end(),
                     [](const Rigidbody* a, const Rigidbody* b) { return a->depth_ < b->depth_; });
    bodiesSorted_ = true;
}

// ---------------------------------------------------------------------------
// Joints.

void PhysicsWorld::AddJoint(Joint& joint) {
    if (joint.world_ != nullptr) {
        return;
    }
    joint.world_ = this;
    // A joint may be added before its bodies are. It then waits on the list, and AddBody and each
    // Step try it again.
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

// Builds the constraint if both ends are ready and otherwise returns without a trace, so it may be
// called as often as wanted. A broken joint is not built again.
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
    // A body cannot be joined to itself.
    if (b == a) {
        return;
    }
    // A connected body that is not in this world yet makes the joint wait. It is tied to the world
    // only when there is no connected body.
    if (b != nullptr && (b->world_ != this || !b->body_)) {
        return;
    }
    if (j.hasConnectedFrame_ && j.frameBody_ != b) {
        // The connected body changed (or was destroyed): its frame is void.
        j.hasConnectedFrame_ = false;
    }
    // The anchor is given in the object's scaled space, while Bullet's bodies have no scale.
    const glm::vec3 frameA = j.anchor_ * a->transform()->lossyScale();
    const glm::quat rotA = FrameRotation(j.axis_, j.SecondaryAxis());
    glm::vec3 aPosition;
    glm::quat aRotation;
    BodyPose(*a, aPosition, aRotation);
    const glm::vec3 worldPosition = aPosition + aRotation * frameA;
    const glm::quat worldRotation = aRotation * rotA;
    // The frame on the other side is worked out once and then kept. Rebuilding after a change of
    // mass or origin thus restores the original connection and not the place to which the bodies
    // have drifted.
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
            // With no second body the frame is in world coordinates, without origin_ taken off, so
            // that it stays valid when the origin shifts.
            j.connectedFramePosition_ = j.autoConfigureConnectedAnchor_ ? worldPosition : j.connectedAnchor_;
            j.connectedFrameRotation_ = worldRotation;
        }
        if (j.autoConfigureConnectedAnchor_) {
            // Converts the anchor into the scaled space of the connected body; the minimum avoids
            // a division by zero on a flattened axis.
            j.connectedAnchor_ = b != nullptr ? j.connectedFramePosition_ / glm::max(glm::abs(b->transform()->lossyScale()), glm::vec3(1e-6f))
                                              : j.connectedFramePosition_;
        }
        j.hasConnectedFrame_ = true;
        j.frameBody_ = b;
    }
    const glm::vec3 pa = frameA - a->comInUse_;
    // Bullet wants the second pivot relative to that body's centre of mass, or in its own world
    // space when the joint hangs on the world.
    const glm::vec3 pb = b != nullptr ? j.connectedFramePosition_ - b->comInUse_ : j.connectedFramePosition_ - origin_;
    j.constraint_ = j.CreateConstraint(*a->body_, b != nullptr ? b->body_.get() : nullptr, pa, rotA, pb,
                                       j.connectedFrameRotation_);
    if (!j.constraint_) {
        return;
    }
    // Bullet reports the load just when given a place to put it. Infinite limits cannot be
    // exceeded, so such joints do without and Substep skips them.
    if (std::isfinite(j.breakForce_) || std::isfinite(j.breakTorque_)) {
        j.feedback_ = std::make_unique<btJointFeedback>();
        j.feedback_->m_appliedForceBodyA.setZero();
        j.feedback_->m_appliedForceBodyB.setZero();
        j.feedback_->m_appliedTorqueBodyA.setZero();
        j.feedback_->m_appliedTorqueBodyB.setZero();
        j.constraint_->setJointFeedback(j.feedback_.get());
        j.constraint_->enableFeedback(true);
    }
    // The second argument switches collisions between the two bodies off, hence the negation.
    impl_->world.addConstraint(j.constraint_.get(), !j.enableCollision_);
    j.bodyA_ = a;
    j.bodyB_ = b;
    a->joints_.push_back(&j);
    if (b != nullptr) {
        b->joints_.push_back(&j);
    }
    // A sleeping body would not react to its new joint.
    a->body_->activate(true);
    if (b != nullptr) {
        b->body_->activate(true);
    }
}

// Takes the constraint apart but leaves the joint registered, with its connected frame, so that
// TryBuildJoint can restore it. On a joint that is not built it changes nothing.
void PhysicsWorld::DestroyJoint(Joint& j) {
    if (j.constraint_) {
        impl_->world.removeConstraint(j.constraint_.get());
        j.constraint_.reset();
    }
    // Freed after the constraint, which points to it.
    j.feedback_.reset();
    if (j.bodyA_ != nullptr) {
        EraseOne(j.bodyA_->joints_, &j);
        // During the removal of a body the Rigidbody may already be without its Bullet part. A
        // body that rested on the joint is woken so that it can fall.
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
// Wheels.

void PhysicsWorld::AddWheel(WheelCollider& wheel) {
    if (wheel.world_ != nullptr) {
        return;
    }
    wheel.world_ = this;
    wheels_.push_back(&wheel);
    // A wheel without a body is registered all the same; AddBody takes it over once a body appears
    // above it.
    wheel.body_ = FindRegisteredBody(wheel.transform(), this);
    if (wheel.body_ != nullptr) {
        wheel.body_->wheels_.push_back(&wheel);
        RelativePose(wheel.transform(), wheel.body_->transform(), wheel.center, wheel.bodyLocalPosition_,
                     wheel.bodyLocalRotation_);
    }
    wheel.compression_ = 0.0f;
    // Starts fully extended, as if there were no ground within reach.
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
    ReleaseIfEmpty();
}

void PhysicsWorld::WheelPose(const WheelCollider& w, glm::vec3& position, glm::quat& rotation) const {
    if (w.body_ == nullptr || !w.body_->body_) {
        // Without a body there is no suspension to simulate, so the wheel is shown hanging at full
        // length below its centre.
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
    // The ray is measured to the ground, and the hub lies one radius above that. A suspension of
    // 0.3 and a radius of 0.4 with a hit at 0.55 give an extension of 0.15.
    const float extension = w.grounded_ ? std::max(0.0f, w.hitDistance_ - w.radius) : w.suspensionDistance;
    position = top + down * extension;
    // The spin is applied first, about the wheel's own axle, and the steering then turns the
    // spinning wheel.
    rotation = wheelRotation * glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0, 1, 0)) *
               glm::angleAxis(w.spinAngle_, glm::vec3(1, 0, 0));
}

// Models the wheel as a ray down the suspension that yields spring, drive and side forces at the
// point of contact. It runs before Bullet's step in each substep and needs a dynamic body with its
// Bullet part.
void PhysicsWorld::SimulateWheel(WheelCollider& w, float h) {
    Rigidbody& body = *w.body_;
    btRigidBody& rb = *body.body_;
    const btTransform& pose = rb.getWorldTransform();
    const glm::quat bodyRotation = SafeNormalize(ToGlm(pose.getRotation()));
    const glm::vec3 comLocal = ToGlm(pose.getOrigin());
    const glm::vec3 objectLocal = comLocal - bodyRotation * body.comInUse_;
    const glm::quat wheelRotation = bodyRotation * w.bodyLocalRotation_;
    const glm::vec3 top = objectLocal + bodyRotation * w.bodyLocalPosition_;
    const glm::vec3 up = wheelRotation * glm::vec3(0, 1, 0);
    const float rayLength = std::max(1e-4f, w.suspensionDistance + w.radius);

    QueryOptions options;
    options.hitTriggers = false;
    options.layerMask = Physics::GetLayerCollisionMask(w.gameObject()->layer());
    const Rigidbody* own = &body;
    // Leaves out the car's own shapes, both those in its compound and triggers or meshes that
    // follow it; otherwise the ray could hit the body it starts in.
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
        // The inertia of a solid disc, half of mass times radius squared: 20 and 0.4 give 1.6. In
        // the air the motor and the brake act on this alone.
        const float inertia = std::max(1e-3f, 0.5f * w.mass * w.radius * w.radius);
        w.angularVelocity_ += w.motorTorque / inertia * h;
        const float brake = w.brakeTorque / inertia * h;
        // A brake stops the wheel but does not turn it backwards: if it could take away more than
        // the present speed, the speed becomes 0.
        w.angularVelocity_ = std::abs(w.angularVelocity_) <= brake ? 0.0f : w.angularVelocity_ - std::copysign(brake, w.angularVelocity_);
        // The angle is kept within one turn, so that it does not lose precision over a long drive.
        w.spinAngle_ = std::fmod(w.spinAngle_ + w.angularVelocity_ * h, 2.0f * PI);
        return;
    }
    const RaycastHit& hit = collector.best;
    // The collector returns world positions, while the body's pose and velocities are used in
    // Bullet space.
    const glm::vec3 point = hit.point - origin_;
    const glm::vec3 n = hit.normal;
    w.grounded_ = true;
    w.hitDistance_ = hit.distance;
    w.compression_ = std::clamp(rayLength - hit.distance, 0.0f, rayLength);
    const btVector3 relativeToCom = ToBt(point - comLocal);
    // How fast the suspension closes: the body's point moving down its axis.
    const float compressionSpeed = -glm::dot(ToGlm(rb.getVelocityInLocalPoint(relativeToCom)), up);
    // The spring counts up to its full travel, and the damper works against the speed of closing.
    // When the suspension opens the speed is negative and lowers the force.
    float spring = w.suspensionSpring * std::min(w.compression_, w.suspensionDistance) +
                   w.suspensionDamper * compressionSpeed;
    // Beyond the travel the spring is ten times as stiff. With a travel of 0.3 and a compression
    // of 0.35 the factors are 0.3 + 10 * 0.05 = 0.8 times the spring constant.
    if (w.compression_ > w.suspensionDistance) {
        // Bottomed out: the tyre itself is squeezed.
        spring += w.suspensionSpring * 10.0f * (w.compression_ - w.suspensionDistance);
    }
    // The ground can push but not pull, so strong damping on the way out does not hold the car
    // down.
    spring = std::max(0.0f, spring);

    const btVector3 relative = ToBt(point - comLocal);
    const glm::vec3 v = ToGlm(rb.getVelocityInLocalPoint(relative));
    const glm::vec3 steered = wheelRotation * glm::angleAxis(glm::radians(w.steerAngle), glm::vec3(0, 1, 0)) *
                              glm::vec3(0, 0, 1);
    // The steering direction is laid onto the ground. If it points straight into the ground
    // nothing is left of it, and the wheel's unsteered direction is used.
    glm::vec3 forward = steered - n * glm::dot(steered, n);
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
    // How much mass resists a push at the contact point in a direction, including the part due to
    // turning. With four wheels each gets a quarter, so that together they do not brake more than
    // there is.
    auto massAlong = [&](const glm::vec3& dir) {
        const float denominator = static_cast<float>(rb.computeImpulseDenominator(ToBt(point), ToBt(dir)));
        return denominator > 0.0f ? 1.0f / (denominator * wheels) : 0.0f;
    };
    const float normalForce = spring;

    // Drive and brake along the ground, limited by grip; a brake never
    // reverses the wheel.
    const float grip = w.forwardFriction.extremumValue * w.forwardFriction.stiffness * normalForce;
    float longitudinal = w.motorTorque / std::max(1e-3f, w.radius);
    if (w.brakeTorque > 0.0f) {
        // The force that brings this wheel's share to rest within the substep. A mass of 100 at
        // speed 2 and a substep of 0.02 give 10000, and a brake force of 500 stays below it and is
        // used in full.
        const float stop = massAlong(forward) * std::abs(vForward) / h;
        longitudinal -= std::copysign(std::min(w.brakeTorque / std::max(1e-3f, w.radius), stop), vForward);
    }
    // The slip is just reported in the hit: the force wanted relative to the grip, times the slip
    // at the peak of the curve, up to four times that.
    const float slipRatio = grip > 0.0f ? std::clamp(longitudinal / grip, -4.0f, 4.0f) * w.forwardFriction.extremumSlip : 0.0f;
    // Drive and brake together are limited by what the tyre can pass on at this load.
    longitudinal = std::clamp(longitudinal, -grip, grip);
    // Side grip from the slip angle, never more than stops the sliding.
    const float slipAngle = std::atan2(std::abs(vSide), std::max(std::abs(vForward), 0.5f));
    // The divisor of the slip angle is at least 0.5, so a slow sideways creep gives a small angle
    // and not one near 90 degrees.
    const float lateralMax = w.sidewaysFriction.Evaluate(slipAngle) * normalForce;
    const float lateral = -std::copysign(std::min(lateralMax, massAlong(side) * std::abs(vSide) / h), vSide);

    const glm::vec3 force = up * spring + forward * longitudinal + side * lateral;
    // Applied at the contact point, so the force also makes the body roll, pitch and turn.
    rb.applyForce(ToBt(force), relative);
    rb.activate(true);

    // On the ground the wheel is taken to roll without slipping, so its speed follows from that of
    // the ground and not from the motor.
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

// ---------------------------------------------------------------------------
// Syncing and stepping.

void PhysicsWorld::MigrateStrays() {
    std::vector<Collider*> strayColliders;
    for (Collider* c : colliders_) {
        if (c->gameObject()->scene() != scene_) {
            strayColliders.push_back(c);
        }
    }
    for (Collider* c : attached_) {
        if (c->gameObject()->scene() != scene_) {
            strayColliders.push_back(c);
        }
    }
    std::vector<Rigidbody*> strayBodies;
    for (Rigidbody* b : bodies_) {
        if (b->gameObject()->scene() != scene_) {
            strayBodies.push_back(b);
        }
    }
    std::vector<Joint*> strayJoints;
    for (Joint* j : joints_) {
        if (j->gameObject()->scene() != scene_) {
            strayJoints.push_back(j);
        }
    }
    std::vector<WheelCollider*> strayWheels;
    for (WheelCollider* w : wheels_) {
        if (w->gameObject()->scene() != scene_) {
            strayWheels.push_back(w);
        }
    }
    if (strayColliders.empty() && strayBodies.empty() && strayJoints.empty() && strayWheels.empty()) {
        return;
    }
    // Everything is taken out before anything is added, joints before the bodies they hold.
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
    // Bodies come first so that the colliders and wheels added after them find the body above at
    // once.
    for (Rigidbody* b : strayBodies) {
        if (b->isActiveAndEnabled()) {
            PhysicsWorld::ForScene(b->gameObject()->scene(), true)->AddBody(*b);
        }
    }
    for (Collider* c : strayColliders) {
        // A collider that is already in a world again is left alone.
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

// Carries changes made by the game over to Bullet. The loops compare matrices exactly with the one
// last seen, which works because the physics code records its own writes; any difference is a move
// from outside.
void PhysicsWorld::SyncTransforms() {
    BusyScope busy(busy_);
    lastSyncFrame_ = Time::FrameCount();
    // Bodies first: teleports moved by game code.
    for (Rigidbody* b : bodies_) {
        const glm::mat4& m = b->transform()->localToWorldMatrix();
        if (m != b->syncedMatrix_) {
            PlaceBodyFromTransform(*b, false);
            b->syncedMatrix_ = m;
            // A change of parent alters the matrix in most cases, so the order of depth is worked
            // out again.
            bodiesSorted_ = false;
        }
    }
    // RefreshCollider changes the lists being walked and may call exit handlers, so these
    // colliders are dealt with after the loops.
    std::vector<Collider*> reattach;
    for (Collider* c : colliders_) {
        const glm::mat4& m = c->transform()->localToWorldMatrix();
        const int layer = c->gameObject()->layer();
        if (m == c->syncedMatrix_ && layer == c->syncedLayer_) {
            continue;
        }
        if (layer != c->syncedLayer_) {
            c->syncedLayer_ = layer;
            // The filter's answers depend on the layer, so the pairs are looked for again.
            RefreshProxy(c->object_.get());
        }
        if (m == c->syncedMatrix_) {
            continue;
        }
        c->syncedMatrix_ = m;
        // The object has been hung below another body or taken out from under its own, so it must
        // be registered anew.
        if (!c->IsCharacterController() && FindRegisteredBody(c->transform(), this) != c->followBody_) {
            reattach.push_back(c);
            continue;
        }
        const glm::vec3 scale = ScaleOf(m);
        // Rebuilding a shape is dear, so rounding noise in the scale up to 0.000001 is ignored. A
        // controller's capsule is not rebuilt for a changed scale here.
        if (!c->IsCharacterController() && glm::any(glm::greaterThan(glm::abs(scale - c->syncedScale_), glm::vec3(1e-6f)))) {
            RebuildColliderShape(*c);
        }
        if (c->followBody_ != nullptr) {
            RelativePose(c->transform(), c->followBody_->transform(), c->ShapeCenter(), c->bodyLocalPosition_,
                         c->bodyLocalRotation_);
        }
        PlaceStandalone(*c);
    }
    for (Collider* c : attached_) {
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
        // A collider that merely moved along with its body has the same relative pose and needs
        // nothing. The absolute value is taken because q and -q are the same rotation.
        if (glm::any(glm::greaterThan(glm::abs(p - c->bodyLocalPosition_), glm::vec3(1e-6f))) ||
            std::abs(glm::dot(q, c->bodyLocalRotation_)) < 1.0f - 1e-7f) {
            c->bodyLocalPosition_ = p;
            c->bodyLocalRotation_ = q;
            // Only marked here, so that a body with several moved colliders is computed once in
            // the loop below.
            c->body_->massDirty_ = true;
        }
    }
    for (Collider* c : reattach) {
        RefreshCollider(*c);
    }
    for (Rigidbody* b : bodies_) {
        if (b->massDirty_) {
            UpdateMassProperties(*b);
        }
    }
    for (WheelCollider* w : wheels_) {
        // Done each time, without a comparison, because the wheel's centre can be changed without
        // its matrix showing it.
        if (w->body_ != nullptr) {
            RelativePose(w->transform(), w->body_->transform(), w->center, w->bodyLocalPosition_,
                         w->bodyLocalRotation_);
        }
    }
}

void PhysicsWorld::SyncForQuery() {
    // Queries sync at most once per frame, so that many casts do not each walk the lists. A
    // transform changed after that is seen by the next step or in the next frame.
    if (lastSyncFrame_ != Time::FrameCount()) {
        SyncTransforms();
    }
}

// For a change of the global gravity. Applying the settings also wakes dynamic bodies, so that
// sleeping ones start to fall.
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
                // One refresh covers the whole body, however many of its colliders lie in the two
                // layers.
                break;
            }
        }
    }
}

// Keeps the simulation near zero, where floats are fine. The first character controller decides,
// or else the first dynamic body that is awake; without either the origin stays.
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
        // With the focus at (600, 0, 0) and the origin at zero, 600 / 256 rounds to 2. The origin
        // moves to 512 and the focus is then at 88.
        ShiftOrigin(origin_ + focus);
    }
}

void PhysicsWorld::ShiftOrigin(const glm::vec3& newOrigin) {
    const glm::vec3 rounded = glm::round(newOrigin / ORIGIN_GRID) * ORIGIN_GRID;
    const glm::vec3 delta = rounded - origin_;
    // A shift of less than half a grid cell rounds to nothing and costs nothing.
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
        // Both poses must move by the same amount, or Bullet would read the shift as a huge speed
        // of kinematic bodies.
        btTransform it = object->getInterpolationWorldTransform();
        it.setOrigin(it.getOrigin() - shift);
        object->setInterpolationWorldTransform(it);
        // Sleeping objects get no refresh from Bullet, so the new bounds are set here for all of
        // them.
        impl_->world.updateSingleAabb(object);
    }
    // Set before the joints are rebuilt, because TryBuildJoint subtracts it from their anchors.
    origin_ = rounded;
    // Joints held to the world keep their anchor in world coordinates.
    for (Joint* j : joints_) {
        if (j->constraint_ && j->bodyB_ == nullptr) {
            DestroyJoint(*j);
            TryBuildJoint(*j);
        }
    }
}

void PhysicsWorld::Step(float deltaTime) {
    // The negated comparison also turns away NaN.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) {
        return;
    }
    {
        BusyScope busy(busy_);
        // The order matters: strays leave first so that the sync sees just this scene, and the
        // origin is chosen from the positions as synced.
        MigrateStrays();
        SyncTransforms();
        MaybeRebaseOrigin();
        for (Joint* j : joints_) {
            TryBuildJoint(*j);
        }
        const float longest = std::max(1e-4f, Physics::maxSubstepTime);
        // Rounds up so that no substep is longer than allowed. A step of 0.02 at a limit of 0.01
        // gives 2, and the small deduction keeps a quotient like 2.00001 from giving 3.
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
            // Cleared after the last substep and not before, since each substep applies them
            // afresh.
            b->pendingForce_ = glm::vec3(0.0f);
            b->pendingTorque_ = glm::vec3(0.0f);
            const bool moved = b->hasMoveTarget_;
            b->hasMoveTarget_ = false;
            b->written_ = false;
            const bool dynamic = !b->isKinematic_;
            const bool awake = b->body_->isActive();
            // A sleeping body below one that moves is carried along by the hierarchy, so its own
            // pose must be written again to keep it in its place.
            const bool underWritten = b->parentBody_ != nullptr && b->parentBody_->written_;
            // Dynamic bodies are written when awake or carried along, kinematic ones just after a
            // requested move; otherwise the transform of a kinematic body leads and Bullet
            // follows.
            if (!((dynamic && (awake || underWritten)) || (!dynamic && moved))) {
                continue;
            }
            glm::vec3 position;
            glm::quat rotation;
            BodyPose(*b, position, rotation);
            // The old current pose becomes the start of the blend that Interpolate shows until the
            // next step.
            b->previousPosition_ = b->currentPosition_;
            b->previousRotation_ = b->currentRotation_;
            b->currentPosition_ = position;
            b->currentRotation_ = rotation;
            b->hasPreviousPose_ = true;
            WriteBodyToTransform(*b, position, rotation);
            b->written_ = true;
            written.push_back(b);
        }
        // A second pass, because writing a parent changes the matrices of those below it; the
        // final ones exist once all poses are written.
        for (Rigidbody* b : written) {
            RefreshSyncedMatrices(*b);
        }
        for (Collider* c : colliders_) {
            if (c->followBody_ != nullptr && c->followBody_->written_) {
                c->syncedMatrix_ = c->transform()->localToWorldMatrix();
            }
        }
        ++stepCount_;
        // Comes last so that the handlers see the new poses in the transforms.
        GatherContacts();
    }
    ReleaseIfEmpty();
}

void PhysicsWorld::Substep(float h, int index, int count) {
    // How much of a requested move is covered at the end of this substep: the second of four
    // reaches 2 / 4 = 0.5. Spreading the move keeps a fast platform from jumping through things.
    const float reach = static_cast<float>(index + 1) / static_cast<float>(count);
    for (Rigidbody* b : bodies_) {
        btRigidBody& rb = *b->body_;
        if (b->isKinematic_) {
            if (b->hasMoveTarget_) {
                const glm::vec3 p = glm::mix(b->moveStartPosition_, b->moveTargetPosition_, reach);
                const glm::quat q = SafeNormalize(glm::slerp(b->moveStartRotation_, b->moveTargetRotation_, reach));
                // Just the world pose is set. The older one stays behind, and Bullet derives from
                // the two the speed with which the body pushes others.
                rb.setWorldTransform(MakeTransform(p - origin_ + q * b->comInUse_, q));
            }
            continue;
        }
        // Remembered before the solver changes it; GatherContacts needs the speed of impact. With
        // several substeps the last one counts.
        b->preStepVelocity_ = ToGlm(rb.getLinearVelocity());
        if (b->pendingForce_ != glm::vec3(0.0f) || b->pendingTorque_ != glm::vec3(0.0f)) {
            // Bullet clears the forces after each step, so they are given again for every substep
            // and act for the whole fixed step.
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

    // With 0 as the number of substeps Bullet makes a single step of exactly h and keeps no time
    // over for later.
    impl_->world.stepSimulation(h, 0, h);

    for (Rigidbody* b : bodies_) {
        if (b->isKinematic_) {
            continue;
        }
        btRigidBody& rb = *b->body_;
        if (!rb.isActive()) {
            // A body that has gone to sleep may keep a tiny speed, which would be reported as
            // motion and would return on waking.
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        btVector3 v = rb.getLinearVelocity();
        btVector3 w = rb.getAngularVelocity();
        if (b->drag_ > 0.0f) {
            // Dividing slows the body without ever turning it round, however strong the drag: 50
            // with h = 0.02 halves the speed.
            v /= (1.0f + b->drag_ * h);
        }
        if (b->angularDrag_ > 0.0f) {
            w /= (1.0f + b->angularDrag_ * h);
        }
        const btScalar spin = w.length();
        if (spin > b->maxAngularVelocity_ && spin > 0) {
            // Shortens the vector to the limit and keeps the axis of the spin.
            w *= b->maxAngularVelocity_ / spin;
        }
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
    }
    for (Collider* c : colliders_) {
        if (c->followBody_ != nullptr) {
            // Followers are separate objects that Bullet does not move along, so they are put back
            // on their body before the next substep looks for overlaps.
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
        // An infinite limit is never exceeded, so a joint with one finite limit can break by that
        // one alone.
        if (force > j->breakForce_ || torque > j->breakTorque_) {
            broken.push_back(j);
        }
    }
    for (Joint* j : broken) {
        DestroyJoint(*j);
        // Marks the joint so that TryBuildJoint does not rebuild it before it is really destroyed.
        j->broken_ = true;
        Object::Destroy(j);
    }
}

// Shows bodies between steps by writing the transforms alone; the Bullet poses stay those of the
// last step. Parents come first so that children are placed on top of their final pose.
void PhysicsWorld::Interpolate(float alpha) {
    SortBodies();
    for (Rigidbody* b : sortedBodies_) {
        if (b->interpolation_ == RigidbodyInterpolation::None || b->isKinematic_ || !b->body_ || !b->hasPreviousPose_) {
            continue;
        }
        if (b->transform()->localToWorldMatrix() != b->syncedMatrix_) {
            continue; // moved by game code since: leave it be
        }
        glm::vec3 p;
        glm::quat q;
        if (b->interpolation_ == RigidbodyInterpolation::Interpolate) {
            p = glm::mix(b->previousPosition_, b->currentPosition_, alpha);
            q = SafeNormalize(glm::slerp(b->previousRotation_, b->currentRotation_, alpha));
        } else {
            // Extrapolation goes ahead from the newest pose at the present speed: alpha 0.5 with a
            // step of 0.02 looks 0.01 seconds ahead.
            const float ahead = alpha * Time::FixedDeltaTime();
            p = b->currentPosition_ + ToGlm(b->body_->getLinearVelocity()) * ahead;
            const glm::vec3 w = ToGlm(b->body_->getAngularVelocity());
            const float angle = glm::length(w) * ahead;
            // Below this angle there is no usable axis, and normalising a zero vector would give
            // NaN.
            q = angle > 1e-7f ? SafeNormalize(glm::angleAxis(angle, glm::normalize(w)) * b->currentRotation_)
                              : b->currentRotation_;
        }
        WriteBodyToTransform(*b, p, q);
        // Without this the next sync would take the displayed pose for a teleport and throw the
        // body out of its path.
        RefreshSyncedMatrices(*b);
    }
    for (Collider* c : colliders_) {
        if (c->followBody_ != nullptr && c->followBody_->interpolation_ != RigidbodyInterpolation::None) {
            c->syncedMatrix_ = c->transform()->localToWorldMatrix();
        }
    }
}

// ---------------------------------------------------------------------------
// Contacts.

namespace {

uint64_t PairKey(const Collider* a, const Collider* b) {
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    // Sorting the addresses gives the same key for (a, b) and (b, a). Different pairs may in
    // principle share a key, so GatherContacts compares the pointers as well.
    const uintptr_t lo = std::min(x, y);
    const uintptr_t hi = std::max(x, y);
    return static_cast<uint64_t>(lo) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(hi);
}

Rigidbody* ContactBody(const Collider& c) { return c.attachedRigidbody(); }

// Adds the hits found to hits, one per collider: the nearest.
void KeepNearestPerCollider(const std::vector<RaycastHit>& found, std::vector<RaycastHit>& hits) {
    // Entries already in hits take part, so a caller that passes a filled list still ends up with
    // one per collider. The distance-zero entries of SweepEvery thus stay ahead of any sweep hit.
    for (const RaycastHit& h : found) {
        auto it = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit& x) { return x.collider == h.collider; });
        if (it == hits.end()) {
            hits.push_back(h);
        } else if (h.distance < it->distance) {
            *it = h;
        }
    }
}

} // namespace

void PhysicsWorld::EndContactsOf(const Collider& collider) {
    // The pairs are taken off the list before any handler runs, so a handler that removes further
    // colliders finds a consistent list. Only the other side is told, since this collider has
    // already been taken out.
    std::vector<ContactPair> ended;
    auto& list = impl_->contacts;
    for (size_t i = 0; i < list.size();) {
        if (list[i].a == &collider || list[i].b == &collider) {
            // Only a side that heard the enter hears the exit.
            const bool otherHeard = list[i].a == &collider ? list[i].reportedB : list[i].reportedA;
            if (otherHeard) {
                ended.push_back(std::move(list[i]));
            }
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const ContactPair& pair : ended) {
        Collider* other = pair.a == &collider ? pair.b : pair.a;
        // An earlier handler may have removed the other collider too, and it then hears nothing.
        if (other->world_ == nullptr) {
            continue;
        }
        GameObject* targets[2] = {other->gameObject(), nullptr};
        Rigidbody* rb = ContactBody(*other);
        // The event goes to the collider's object and to that of its body, but once when they are
        // the same object.
        if (rb != nullptr && rb->gameObject() != other->gameObject()) {
            targets[1] = rb->gameObject();
        }
        for (GameObject* target : targets) {
            if (target == nullptr) {
                continue;
            }
            if (pair.trigger) {
                Contacts::SendTriggerExit(*target, const_cast<Collider&>(collider));
            } else {
                Collision col;
                col.collider = const_cast<Collider*>(&collider);
                col.rigidbody = ContactBody(collider);
                col.gameObject = collider.gameObject();
                col.transform = col.rigidbody != nullptr ? col.rigidbody->transform() : collider.transform();
                Contacts::SendCollisionExit(*target, col);
            }
        }
    }
}

// Turns Bullet's manifolds into one entry per touching pair of colliders and works out the events.
// It runs once per step, so the points and impulses are those of the last substep.
void PhysicsWorld::GatherContacts() {
    std::vector<ContactPair> current;
    const float offset = Physics::defaultContactOffset;
    const int manifolds = impl_->dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = impl_->dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        const bool awake = objectA->isActive() || objectB->isActive();
        // Entries from here on belong to this manifold. A compound body gives one manifold with
        // several colliders, so its points are sorted into pairs.
        const size_t first = current.size();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            Collider* ca = ResolveCollider(objectA, pt.m_index0);
            Collider* cb = ResolveCollider(objectB, pt.m_index1);
            if (ca == nullptr || cb == nullptr || ca->world_ != this || cb->world_ != this) {
                continue;
            }
            const bool trigger = ca->isTrigger_ || cb->isTrigger_;
            // A trigger needs real overlap, while solids also touch within the contact offset.
            // With an offset of 0.01 a gap of 0.005 counts for two solids but not for a trigger.
            if (pt.getDistance() > (trigger ? 0.0f : offset)) {
                continue;
            }
            ContactPair* pair = nullptr;
            for (size_t i = first; i < current.size(); ++i) {
                if (current[i].a == ca && current[i].b == cb) {
                    pair = &current[i];
                    break;
                }
            }
            if (pair == nullptr) {
                current.push_back(ContactPair{});
                pair = &current.back();
                pair->a = ca;
                pair->b = cb;
                pair->trigger = trigger;
                pair->awake = awake;
            }
            if (!trigger) {
                ContactPoint cp;
                // Halfway between the two surfaces, which lie slightly apart or inside each other.
                cp.point = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f + origin_;
                cp.normal = ToGlm(pt.m_normalWorldOnB);
                cp.separation = static_cast<float>(pt.getDistance());
                cp.thisCollider = ca;
                cp.otherCollider = cb;
                pair->points.push_back(cp);
                // The impulses add up as vectors, so the opposite pushes of a body stuck between
                // two faces cancel out.
                pair->impulseOnA += cp.normal * static_cast<float>(pt.getAppliedImpulse());
            }
        }
    }

    // Compare with the step before.
    std::vector<ContactPair> previous = std::move(impl_->contacts);
    // The map finds the old entry without comparing each pair with each other; duplicates of a key
    // keep the first index.
    std::unordered_map<uint64_t, size_t> index;
    index.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i) {
        index.emplace(PairKey(previous[i].a, previous[i].b), i);
    }
    std::vector<bool> seen(previous.size(), false);
    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Kind kind;
        size_t pair; // index into current (enter, stay) or previous (exit)
    };
    std::vector<Event> events;
    for (size_t i = 0; i < current.size(); ++i) {
        auto it = index.find(PairKey(current[i].a, current[i].b));
        bool matched = false;
        if (it != index.end()) {
            const ContactPair& old = previous[it->second];
            if (old.a == current[i].a && old.b == current[i].b) {
                // Who has already heard the enter is carried over, and it is swapped below if
                // Bullet has exchanged the two objects.
                matched = true;
                current[i].reportedA = old.reportedA;
                current[i].reportedB = old.reportedB;
            } else if (old.a == current[i].b && old.b == current[i].a) {
                matched = true;
                current[i].reportedA = old.reportedB;
                current[i].reportedB = old.reportedA;
            }
            if (matched) {
                seen[it->second] = true;
            }
        }
        if (!matched) {
            events.push_back({Kind::Enter, i});
        } else if (current[i].awake) {
            events.push_back({Kind::Stay, i});
        }
    }
    for (size_t i = 0; i < previous.size(); ++i) {
        if (!seen[i]) {
            events.push_back({Kind::Exit, i});
        }
    }
    // Stored before any event goes out, because livePair and EndContactsOf work on this list. It
    // is a copy, as the events refer to `current` by index.
    impl_->contacts = current;

    auto velocityOf = [](const Collider& c) -> glm::vec3 {
        if (c.IsCharacterController()) {
            return static_cast<const CharacterController&>(c).velocity();
        }
        const Rigidbody* b = Impl::OwnerBody(c);
        if (b == nullptr || !b->body_) {
            return glm::vec3(0.0f);
        }
        // The solver has already stopped or turned back a dynamic body, so the speed from before
        // the step is used for the impact. A kinematic body is not changed by contacts.
        return b->isKinematic_ ? ToGlm(b->body_->getLinearVelocity()) : b->preStepVelocity_;
    };
    // Sends one event to one side. The entry is stored as seen from a; for b the impulse and
    // normals are reversed and the two colliders exchanged.
    auto deliver = [&](Kind kind, const ContactPair& pair, bool fromA) {
        Collider& self = fromA ? *pair.a : *pair.b;
        Collider& other = fromA ? *pair.b : *pair.a;
        GameObject* targets[2] = {self.gameObject(), nullptr};
        Rigidbody* rb = ContactBody(self);
        if (rb != nullptr && rb->gameObject() != self.gameObject()) {
            targets[1] = rb->gameObject();
        }
        Collision col;
        if (!pair.trigger) {
            col.collider = &other;
            col.rigidbody = ContactBody(other);
            col.gameObject = other.gameObject();
            col.transform = col.rigidbody != nullptr ? col.rigidbody->transform() : other.transform();
            col.relativeVelocity = velocityOf(other) - velocityOf(self);
            // At an exit there are no contact points any more, so the list stays empty and the
            // impulse keeps its default.
            if (kind != Kind::Exit) {
                col.impulse = fromA ? pair.impulseOnA : -pair.impulseOnA;
                col.contacts = pair.points;
                if (!fromA) {
                    for (ContactPoint& cp : col.contacts) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
                }
            }
        }
        for (GameObject* target : targets) {
            if (target == nullptr) {
                continue;
            }
            if (pair.trigger) {
                switch (kind) {
                case Kind::Enter: Contacts::SendTriggerEnter(*target, other); break;
                case Kind::Stay: Contacts::SendTriggerStay(*target, other); break;
                case Kind::Exit: Contacts::SendTriggerExit(*target, other); break;
                }
            } else {
                switch (kind) {
                case Kind::Enter: Contacts::SendCollisionEnter(*target, col); break;
                case Kind::Stay: Contacts::SendCollisionStay(*target, col); break;
                case Kind::Exit: Contacts::SendCollisionExit(*target, col); break;
                }
            }
        }
    };

    // The pair as it stands now, or nullptr once a handler has ended it.
    auto livePair = [&](const ContactPair& pair) -> ContactPair* {
        for (ContactPair& p : impl_->contacts) {
            // Searched anew for each side, because a handler may have changed the list and moved
            // its entries.
            if (p.a == pair.a && p.b == pair.b) {
                return &p;
            }
        }
        return nullptr;
    };
    // Handlers may end touches, switch colliders off or bring them back while
    // the events go out: each side hears an enter only while the pair still
    // touches, and an exit only after its enter, so that no side is left
    // believing it still touches something.
    for (const Event& e : events) {
        const ContactPair& pair = e.kind == Kind::Exit ? previous[e.pair] : current[e.pair];
        for (const bool fromA : {true, false}) {
            if (e.kind == Kind::Exit) {
                const Collider& self = fromA ? *pair.a : *pair.b;
                // A collider that has left this world in the meantime hears no exit here, and
                // neither does a side that never heard the enter.
                if (self.world_ == this && (fromA ? pair.reportedA : pair.reportedB)) {
                    deliver(Kind::Exit, pair, fromA);
                }
                continue;
            }
            ContactPair* live = livePair(pair);
            if (live == nullptr) {
                break; // ended meanwhile; the exits went out then
            }
            bool& heard = fromA ? live->reportedA : live->reportedB;
            // A side that has not heard the enter yet gets it in place of a stay, as can happen
            // when a handler cut the events of an earlier step short.
            const Kind kind = heard ? e.kind : Kind::Enter;
            // Set before the handler is called: `heard` refers into the list, and the handler may
            // remove the entry, so it must not be used afterwards.
            heard = true;
            deliver(kind, pair, fromA);
        }
    }
}

// ---------------------------------------------------------------------------
// Queries.

bool PhysicsWorld::RaycastClosest(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                  const QueryOptions& options, RaycastHit& hit) {
    // Returns false for unusable input and leaves `hit` untouched. A zero direction or a distance
    // of 0 or less counts as such.
    if (!Finite(origin) || !Finite(direction)) {
        return false;
    }
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) {
        return false;
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    const btVector3 from = ToBt(origin - origin_);
    // The direction need not have length 1. The origin is moved into Bullet space before the ray
    // is added, so that little precision is lost far out.
    const btVector3 to = ToBt(origin - origin_ + direction / len * distance);
    Impl::RayCollector collector(*this, options, from, to, nullptr);
    impl_->world.rayTest(from, to, collector);
    if (!collector.hasHit()) {
        return false;
    }
    hit = collector.best;
    // Rounding can put the distance a hair beyond the length that was asked for.
    hit.distance = std::min(hit.distance, distance);
    return true;
}

// Appends the nearest hit of each collider to `hits`, in no particular order of distance, and does
// not clear the list.
void PhysicsWorld::RaycastEvery(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                const QueryOptions& options, std::vector<RaycastHit>& hits) {
    if (!Finite(origin) || !Finite(direction)) {
        return;
    }
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) {
        return;
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    const btVector3 from = ToBt(origin - origin_);
    const btVector3 to = ToBt(origin - origin_ + direction / len * distance);
    // The scratch list belongs to the world and is reused, so a filter must not start another such
    // query on the same world.
    std::vector<RaycastHit>& found = impl_->hitScratch;
    found.clear();
    Impl::RayCollector collector(*this, options, from, to, &found);
    impl_->world.rayTest(from, to, collector);
    KeepNearestPerCollider(found, hits);
}

// Sweeps a shape and returns the first collider in its way. Shapes it overlaps at the start are
// ignored, unlike in SweepEvery, which reports them.
bool PhysicsWorld::SweepClosest(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                                const glm::vec3& direction, float maxDistance, const QueryOptions& options,
                                RaycastHit& hit) {
    if (!Finite(from) || !Finite(direction) || !Finite(rotation)) {
        return false;
    }
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) {
        return false;
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    std::vector<Collider*>& overlapping = impl_->skipScratch;
    overlapping.clear();
    // Finds the shapes at the start in advance, as the sweep would otherwise report them as hits
    // at distance 0 and hide what lies ahead.
    Overlap(shape, from, rotation, options, overlapping);
    const glm::vec3 dir = direction / len;
    const btTransform start = MakeTransform(from - origin_, rotation);
    const btTransform end = MakeTransform(from - origin_ + dir * distance, rotation);
    Impl::SweepCollector collector(*this, options, distance, ToBt(dir), nullptr, &overlapping);
    impl_->world.convexSweepTest(&shape, start, end, collector, 0);
    if (!collector.found) {
        return false;
    }
    hit = collector.best;
    return true;
}

void PhysicsWorld::SweepEvery(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                              const glm::vec3& direction, float maxDistance, const QueryOptions& options,
                              std::vector<RaycastHit>& hits) {
    if (!Finite(from) || !Finite(direction) || !Finite(rotation)) {
        return;
    }
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) {
        return;
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    const glm::vec3 dir = direction / len;
    std::vector<Collider*>& overlapping = impl_->skipScratch;
    overlapping.clear();
    Overlap(shape, from, rotation, options, overlapping);
    // Shapes overlapped at the start have no point of first contact. They are reported with
    // distance 0, a point of zero and a normal against the direction of the cast.
    for (Collider* c : overlapping) {
        RaycastHit h;
        h.collider = c;
        h.distance = 0.0f;
        h.point = glm::vec3(0.0f);
        h.normal = -dir;
        hits.push_back(h);
    }
    const btTransform start = MakeTransform(from - origin_, rotation);
    const btTransform end = MakeTransform(from - origin_ + dir * distance, rotation);
    std::vector<RaycastHit>& found = impl_->hitScratch;
    found.clear();
    Impl::SweepCollector collector(*this, options, distance, ToBt(dir), &found, &overlapping);
    impl_->world.convexSweepTest(&shape, start, end, collector, 0);
    KeepNearestPerCollider(found, hits);
}

void PhysicsWorld::Overlap(const btConvexShape& shape, const glm::vec3& position, const glm::quat& rotation,
                           const QueryOptions& options, std::vector<Collider*>& colliders) {
    if (!Finite(position) || !Finite(rotation)) {
        return;
    }
    btCollisionObject probe;
    // The probe is a temporary object that is not added to the world; Bullet just wants a pointer
    // that is not const.
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(MakeTransform(position - origin_, rotation));
    std::vector<Collider*>& found = impl_->overlapScratch;
    found.clear();
    Impl::OverlapCollector collector(*this, options, &probe, found);
    impl_->world.contactTest(&probe, collector);
    for (Collider* c : found) {
        // The caller's list may hold entries from before, which are kept and not repeated.
        if (std::find(colliders.begin(), colliders.end(), c) == colliders.end()) {
            colliders.push_back(c);
        }
    }
}

// ---------------------------------------------------------------------------
// The character controller's move.

namespace {

struct MoveContact {
    Collider* collider;
    glm::vec3 point; // Bullet space
    glm::vec3 normal;
    float height;    // of the point above the capsule's centre when met
};

// Decides how `slide` treats a surface: rising stops at the first contact, moving sideways treats
// steep ground as a wall, and falling stops where the capsule can stand.
enum class Pass { Up, Side, Down };

} // namespace

// Moves the capsule by sweeps in place of forces: sync, push out of overlaps, then up, sideways
// and down, and finally the transform and the events. The capsule is handled in Bullet space
// throughout.
CollisionFlags PhysicsWorld::MoveController(CharacterController& cc, const glm::vec3& motion) {
    // inMove_ turns away a move started from a handler while this one is under way, as the sync
    // below may send exit events.
    if (cc.world_ != this || !cc.object_ || cc.inMove_) {
        return CollisionFlags::None;
    }
    std::vector<ControllerColliderHit> delivered;
    CollisionFlags flags = CollisionFlags::None;
    glm::vec3 delta(0.0f);
    {
        BusyScope busy(busy_);
        cc.inMove_ = true;
        if (lastSyncFrame_ != Time::FrameCount()) {
            SyncTransforms();
        }
        const glm::mat4& matrix = cc.transform()->localToWorldMatrix();
        // The controller may have been moved after this frame's sync, so its own pose is checked
        // again.
        if (matrix != cc.syncedMatrix_) {
            cc.syncedMatrix_ = matrix;
            PlaceStandalone(cc);
        }
        // Must come before the capsule's position is read, since a shift of the origin changes it.
        MaybeRebaseOrigin();

        QueryOptions options;
        options.hitTriggers = false;
        options.layerMask = Physics::GetLayerCollisionMask(cc.gameObject()->layer());
        const CharacterController* self = &cc;
        // Leaves out the capsule itself, other colliders on its object and ignored ones. The layer
        // mask and the trigger rule are applied by ColliderPasses.
        const Filter filter = [self](const Collider& c) {
            return &c != self && c.gameObject() != self->gameObject() && !self->Ignores(&c) &&
                   Impl::DetectsCollisions(c);
        };
        options.filter = &filter;

        btCollisionObject& object = *cc.object_;
        const auto* capsule = static_cast<const btConvexShape*>(cc.shape_.get());
        glm::vec3 centre = ToGlm(object.getWorldTransform().getOrigin());
        const glm::vec3 start = centre;
        // Sets the pose without the bounds; contactTest works out its own bounds for the probe,
        // and the world's are refreshed once at the end.
        auto placeAt = [&](const glm::vec3& p) {
            btTransform t;
            t.setIdentity();
            t.setOrigin(ToBt(p));
            object.setWorldTransform(t);
        };

        // Push out of anything the capsule overlaps.
        if (cc.enableOverlapRecovery_) {
            // Leaving one shape can push the capsule into another, so it is tried up to four times
            // and ends early when nothing overlaps.
            for (int iteration = 0; iteration < 4; ++iteration) {
                placeAt(centre);
                Impl::PenetrationCollector collector(*this, options, &object);
                impl_->world.contactTest(&object, collector);
                if (collector.pushes.empty()) {
                    break;
                }
                glm::vec3 push(0.0f);
                for (const auto& p : collector.pushes) {
                    // Counts what the push so far already achieves in this direction. Two floors
                    // with depths of 0.1 and 0.15 give 0.15 and not 0.25.
                    const float already = glm::dot(push, p.normal);
                    if (already < p.depth) {
                        push += p.normal * (p.depth - already);
                    }
                }
                centre += push;
            }
        }

        const float skin = std::max(0.001f, cc.skinWidth_);
        // The smallest upward part of a normal on which the capsule can stand: a slope limit of 45
        // degrees gives about 0.707, and flatter ground has a larger value.
        const float walkable = std::cos(glm::radians(std::clamp(cc.slopeLimit_, 0.0f, 90.0f)));
        std::vector<MoveContact> contacts;
        const glm::vec3 moveDirection = glm::length(motion) > 0.0f ? glm::normalize(motion) : glm::vec3(0.0f);
        const float moveLength = glm::length(motion);

        // One sweep of the capsule; false when nothing is in the way.
        auto sweep = [&](const glm::vec3& from, const glm::vec3& dir, float distance, MoveContact& contact,
                         float& travelled) {
            btTransform a;
            a.setIdentity();
            a.setOrigin(ToBt(from));
            btTransform b;
            b.setIdentity();
            b.setOrigin(ToBt(from + dir * distance));
            // No skip list here: overlaps have been dealt with above, and a surface touched at the
            // start must still block the way.
            Impl::SweepCollector collector(*this, options, distance, ToBt(dir), nullptr, nullptr);
            impl_->world.convexSweepTest(capsule, a, b, collector, 0);
            if (!collector.found) {
                return false;
            }
            travelled = collector.best.distance;
            contact.collider = collector.best.collider;
            contact.point = ToGlm(collector.bestPointLocal);
            contact.normal = collector.best.normal;
            return true;
        };

        // Collide and slide along `move`; returns the distance covered.
        auto slide = [&](glm::vec3& p, const glm::vec3& move, Pass pass, std::vector<MoveContact>& met,
                         bool* standing = nullptr) {
            // Each round moves up to the next surface and turns the rest of the move along it. Six
            // rounds bound the work in tight corners.
            glm::vec3 remaining = move;
            float covered = 0.0f;
            glm::vec3 lastNormal(0.0f);
            for (int iteration = 0; iteration < 6; ++iteration) {
                const float len = glm::length(remaining);
                if (len < 1e-6f) {
                    break;
                }
                const glm::vec3 dir = remaining / len;
                MoveContact contact{};
                float hitDistance = 0.0f;
                // Sweeps farther by the skin width, so that a surface just beyond the end is
                // noticed and the gap to it is kept.
                if (!sweep(p, dir, len + skin, contact, hitDistance)) {
                    p += remaining;
                    covered += len;
                    break;
                }
                // Stops one skin width before the surface: a hit at 0.5 with a skin of 0.08 gives
                // 0.42. If the capsule is already closer than that it stays where it is and is not
                // moved back.
                const float travel = std::clamp(hitDistance - skin, 0.0f, len);
                p += dir * travel;
                covered += travel;
                contact.height = contact.point.y - p.y;
                met.push_back(contact);
                glm::vec3 n = contact.normal;
                if (pass == Pass::Up) {
                    break;
                }
                const bool canStand = n.y >= walkable;
                if (standing != nullptr) {
                    *standing = canStand;
                }
                // On ground that can be stood on the fall ends, so the capsule does not creep down
                // gentle slopes.
                if (pass == Pass::Down && canStand) {
                    break;
                }
                // Ground that is too steep acts as an upright wall, so walking against it does not
                // lift the capsule. If nothing horizontal is left of the normal, the sideways move
                // ends.
                if (pass == Pass::Side && !canStand) {
                    n.y = 0.0f;
                    if (glm::dot(n, n) < 1e-8f) {
                        break;
                    }
                    n = glm::normalize(n);
                }
                glm::vec3 rest = dir * (len - travel);
                // Takes away the part that leads into the surface and keeps the part along it. On
                // walkable ground this is what carries the capsule up a slope.
                const float into = glm::dot(rest, n);
                if (into < 0.0f) {
                    rest -= n * into;
                }
                // The new direction would lead back into the surface before, as in an inner
                // corner. Just the line where both meet is left, and parallel surfaces leave no
                // such line.
                if (glm::dot(lastNormal, lastNormal) > 0.0f && glm::dot(rest, lastNormal) < 0.0f) {
                    glm::vec3 crease = glm::cross(lastNormal, n);
                    if (glm::dot(crease, crease) < 1e-8f) {
                        break;
                    }
                    crease = glm::normalize(crease);
                    rest = crease * glm::dot(rest, crease);
                }
                lastNormal = n;
                // The rest of the move must still go roughly the way that was asked for; otherwise
                // the capsule would tremble in a corner.
                if (glm::dot(rest, move) <= 0.0f) {
                    break;
                }
                remaining = rest;
            }
            return covered;
        };

        // Up (the rise, plus the step offset when stepping), sideways, then
        // down (the fall, plus whatever the step raised).
        struct Attempt {
            glm::vec3 end{0.0f};
            std::vector<MoveContact> contacts;
            float sideways = 0.0f;
            // Raised by the step and put down on ground too steep to stand on.
            bool steppedOntoSteep = false;
        };
        const float rise = std::max(motion.y, 0.0f);
        const float fall = std::max(-motion.y, 0.0f);
        const glm::vec3 sideways(motion.x, 0.0f, motion.z);
        const float sidewaysLength = glm::length(sideways);
        // Plays the whole move from the same starting point without changing the controller, so
        // two variants can be compared.
        auto attempt = [&](bool stepping) {
            Attempt a;
            glm::vec3 p = centre;
            const float up = rise + (stepping ? cc.stepOffset_ : 0.0f);
            float stepped = 0.0f;
            if (up > 0.0f) {
                const float climbed = slide(p, glm::vec3(0.0f, up, 0.0f), Pass::Up, a.contacts);
                // How far the step really lifted the capsule. With a step offset of 0.3 under a
                // ceiling that leaves 0.2, it is 0.2 when the move itself does not rise.
                stepped = std::max(0.0f, climbed - rise);
            }
            if (sidewaysLength > 0.0f) {
                const glm::vec3 before = p;
                slide(p, sideways, Pass::Side, a.contacts);
                // Measures the progress in the direction asked for, so that sliding along a wall
                // does not count in full.
                a.sideways = glm::dot(p - before, sideways / sidewaysLength);
            }
            // What the step raised is taken back here together with the fall, so on level ground
            // the capsule ends at its old height.
            const float down = stepped + fall;
            if (down > 0.0f) {
                const size_t before = a.contacts.size();
                bool standing = false;
                slide(p, glm::vec3(0.0f, -down, 0.0f), Pass::Down, a.contacts, &standing);
                // The height that was gained rests on ground too steep to stand on. Without any
                // contact on the way down the capsule is in the air, and that is allowed.
                a.steppedOntoSteep = stepped > 0.0f && a.contacts.size() > before && !standing;
            }
            a.end = p;
            return a;
        };

        Attempt chosen;
        chosen.end = centre;
        // Shorter moves are dropped, but the push out of overlaps above still takes effect.
        if (moveLength >= cc.minMoveDistance_ && moveLength > 0.0f) {
            const bool stepping = sidewaysLength > 1e-6f && cc.stepOffset_ > 0.0f;
            chosen = attempt(stepping);
            if (stepping && chosen.steppedOntoSteep) {
                // A step may not climb onto a slope steeper than the limit.
                chosen = attempt(false);
            } else if (stepping && chosen.sideways < sidewaysLength - 1e-4f) {
                // Blocked while raised (a low ceiling, a wall): the plain
                // move may get further.
                Attempt plain = attempt(false);
                // The plain move replaces the raised one only if it gets clearly farther, so equal
                // results do not flip between the two.
                if (plain.sideways > chosen.sideways + 1e-4f) {
                    chosen = std::move(plain);
                }
            }
        }
        centre = chosen.end;
        contacts = std::move(chosen.contacts);

        // What was touched, by where on the capsule.
        const float half = std::max(cc.height_ * 0.5f - cc.radius_, 0.0f);
        std::vector<Collider*> seen;
        for (const MoveContact& c : contacts) {
            const float relative = c.height;
            if (relative <= -half + 1e-4f) {
                flags |= CollisionFlags::Below;
            } else if (relative >= half - 1e-4f) {
                flags |= CollisionFlags::Above;
            } else {
                flags |= CollisionFlags::Sides;
            }
            // The flags take in every contact, but each collider is reported once, with the first
            // contact met.
            if (std::find(seen.begin(), seen.end(), c.collider) != seen.end()) {
                continue;
            }
            seen.push_back(c.collider);
            ControllerColliderHit hit;
            hit.controller = &cc;
            hit.collider = c.collider;
            hit.point = c.point + origin_;
            hit.normal = c.normal;
            hit.moveDirection = moveDirection;
            hit.moveLength = moveLength;
            delivered.push_back(hit);
        }

        placeAt(centre);
        impl_->world.updateSingleAabb(&object);
        delta = centre - start;
        cc.collisionFlags_ = flags;
        const float dt = Time::DeltaTime();
        // The speed is what was really covered and not what was asked for; it includes the push
        // out of overlaps.
        cc.velocity_ = dt > 0.0f ? delta / dt : glm::vec3(0.0f);
        if (delta != glm::vec3(0.0f)) {
            // Placed from the exact capsule position each time, so float
            // rounding far from the origin never piles up over many moves.
            Transform* t = cc.transform();
            // Turns the capsule's centre back into the position of the object by taking off the
            // rotated and scaled centre offset.
            const glm::vec3 offset = t->rotation() * (t->lossyScale() * cc.center_);
            t->SetPosition(origin_ + (centre - offset));
        }
        // Records the move as known, so that the next sync does not place the capsule again.
        cc.syncedMatrix_ = cc.transform()->localToWorldMatrix();
        cc.inMove_ = false;
    }

    // The receivers hear of the contacts once the move is complete. They may
    // switch off everything in the world; it is let go only afterwards.
    if (!delivered.empty()) {
        BusyScope busy(busy_);
        Ref<CharacterController> alive(&cc);
        for (const ControllerColliderHit& hit : delivered) {
            // A receiver may destroy the controller or switch its object off, and the remaining
            // hits are then dropped.
            if (!alive || !cc.gameObject()->activeInHierarchy()) {
                break;
            }
            for (ControllerColliderHitReceiver* receiver :
                 cc.gameObject()->GetComponents<ControllerColliderHitReceiver>()) {
                receiver->OnControllerColliderHit(hit);
            }
        }
    }
    ReleaseIfEmpty();
    // A local copy, since the world may have deleted itself in the line before.
    return flags;
}

} // namespace engine
