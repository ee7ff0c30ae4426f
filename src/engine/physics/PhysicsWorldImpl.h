/*
 * Holds the Bullet world behind a PhysicsWorld and settles, in one place, which colliders may
 * meet. PairWanted decides it for the simulation, reached from the broadphase through
 * ObjectsMayPair and from compound shapes through ChildPairCallback; ColliderPasses decides it for
 * queries. A collector first judges a whole Bullet object in needsCollision, then finds the
 * collider really hit in addSingleResult and judges that one again, because one body object can
 * carry several colliders. Bullet works in coordinates relative to the world's origin_, and the
 * ray and sweep collectors add it back to the points they report.
 */
#pragma once

// Internal to the physics sources: the world's Bullet state, the pair rules
// and the helpers its parts share. Included by the PhysicsWorld*.cpp files only.

#include "engine/physics/PhysicsWorld.h"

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

namespace world_detail {

constexpr float ORIGIN_GRID = 256.0f;
constexpr float REBASE_DISTANCE = 512.0f;
// The queries cut a longer maxDistance, infinity included, down to this, so that the end point of
// a cast stays finite.
constexpr float MAX_QUERY_DISTANCE = 1.0e5f;
constexpr float PI = 3.14159265358979f;

// A static inside an inline function gives one list shared by all sources that include this
// header, built on first use.
inline std::vector<PhysicsWorld*>& Worlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// Steps the worlds from the engine's frame loop: after the FixedUpdate hooks
// of each fixed step, and places interpolated bodies after the Update hooks.
class WorldSystem final : public EngineSystem {
public:
    void OnFixedStep(float fixedDeltaTime) override { PhysicsWorld::StepAll(fixedDeltaTime); }
    void OnUpdate(float) override { PhysicsWorld::InterpolateAll(); }
    // Clearing the flag lets a later EnsureSystem add the system again; the object itself is
    // static and outlives the shutdown.
    void OnShutdown() override { registered = false; }
    bool registered = false;
};

// The engine is given this object's address, so it has to be a static and not a temporary.
inline WorldSystem& System() {
    static WorldSystem system;
    return system;
}

// Repeated calls add the system once, until OnShutdown clears the flag.
inline void EnsureSystem() {
    if (!System().registered) {
        Engine::AddSystem(&System());
        System().registered = true;
    }
}

// Keeps the world alive (and the registration lists steady) while it works.
struct BusyScope {
    // A count and not a flag, so that scopes can nest: with two open it stands at 2, and the end
    // of the inner one leaves 1, still busy.
    explicit BusyScope(int& counter) : counter_(counter) { ++counter_; }
    ~BusyScope() { --counter_; }
    // A copy would lower the counter a second time without having raised it.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    int& counter_;
};

inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool Finite(const glm::quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A transform holding NaN or infinity would poison Bullet's broadphase: such
// a placement is refused (the shape stays where it was) and reported once.
inline bool PlacementUsable(const glm::vec3& position, const glm::quat& rotation, const std::string& name) {
    if (Finite(position) && Finite(rotation)) {
        return true;
    }
    // One flag for the whole program, not one per object: after the first report, later bad
    // transforms are refused silently whatever their name.
    static bool reported = false;
    if (!reported) {
        reported = true;
        Log::Error("physics: the transform of \"" + name + "\" is not finite; its collider keeps its last place");
    }
    return false;
}

// Removes the first match, keeps the order of the rest and does nothing if the item is absent, so
// callers need not check first.
template <class T>
inline void EraseOne(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

// A zero quaternion cannot be normalized and becomes the identity (the constructor takes w first).
// A NaN length fails the comparison as well and ends the same way.
inline glm::quat SafeNormalize(const glm::quat& q) {
    const float len2 = glm::dot(q, q);
    return len2 > 0.0f ? q / std::sqrt(len2) : glm::quat(1, 0, 0, 0);
}

// The pose of `from` (with a local point on it) relative to `ancestor`,
// in the ancestor's unscaled frame, walking the local placements so that
// nothing is lost to large world coordinates.
inline void RelativePose(const Transform* from, const Transform* ancestor, const glm::vec3& localPoint, glm::vec3& position,
                  glm::quat& rotation) {
    glm::vec3 p = localPoint;
    glm::quat q(1, 0, 0, 0);
    const Transform* t = from;
    while (t != nullptr && t != ancestor) {
        // Lifts the point from t's frame into its parent's: scale, then rotate, then move. With
        // scale 2, no rotation and position (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        q = t->localRotation() * q;
        t = t->parent();
    }
    // The loop stops before the ancestor's own scale, so it is applied here, followed by that of
    // everything above it; the offset is then in world units along the ancestor's axes. If the
    // ancestor is null or not among the parents, the walk has ended past the root and the result
    // is a plain world pose.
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

inline float ShapeVolume(const btCollisionShape* shape) {
    float volume = 0.0f;
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        // These are half sizes: a box of 1 x 2 x 3 has halves 0.5, 1 and 1.5, whose product 0.75
        // times 8 gives 6.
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
        // Bullet's half height covers only the cylinder between the caps, so the two caps add one
        // whole sphere below.
        const float h = static_cast<float>(capsule->getHalfHeight()) * 2.0f;
        volume = PI * r * r * h + 4.0f / 3.0f * PI * r * r * r;
        break;
    }
    // Any other shape counts as its axis-aligned bounding box, which is an upper estimate: a hull
    // or a cylinder fills less than that.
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
    // The floor gives even a flat shape a positive volume, which can be divided by.
    return std::max(volume, 1e-9f);
}

// Builds the rotation whose local x runs along axis and whose local z comes as close to secondary
// as a right angle to x allows; y completes a right-handed frame. Neither input needs unit length.
inline glm::quat FrameRotation(glm::vec3 axis, glm::vec3 secondary) {
    // Written as a negated comparison so that NaN takes the fallback too, not just an axis of
    // almost no length.
    if (!(glm::dot(axis, axis) > 1e-12f)) {
        axis = glm::vec3(1, 0, 0);
    }
    const glm::vec3 x = glm::normalize(axis);
    // Takes away the part of secondary that lies along x: with x = (1, 0, 0), a secondary of (1,
    // 0, 1) leaves (0, 0, 1).
    glm::vec3 z = secondary - x * glm::dot(secondary, x);
    if (!(glm::dot(z, z) > 1e-8f)) {
        // Secondary was zero or parallel to x, so any perpendicular will do. The helper changes
        // when x is nearly vertical, because the cross product of two parallel vectors vanishes.
        const glm::vec3 helper = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
        z = glm::cross(x, helper);
    }
    z = glm::normalize(z);
    const glm::vec3 y = glm::cross(z, x);
    return SafeNormalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// Adds the hits found to hits, one per collider: the nearest.
inline void KeepNearestPerCollider(const std::vector<RaycastHit>& found, std::vector<RaycastHit>& hits) {
    // Entries already in hits take part: a collider listed at distance 5 and found again at 3 ends
    // up once, at 3. The list stays in the order of finding and is not sorted by distance.
    for (const RaycastHit& h : found) {
        auto it = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit& x) { return x.collider == h.collider; });
        if (it == hits.end()) {
            hits.push_back(h);
        } else if (h.distance < it->distance) {
            *it = h;
        }
    }
}

// Searches from start itself up to the root and returns the nearest body registered in this world.
// A body of another world, or of none, is passed over and the search goes on upwards.
inline Rigidbody* FindRegisteredBody(const Transform* start, const PhysicsWorld* world) {
    for (const Transform* t = start; t != nullptr; t = t->parent()) {
        // Most objects carry no body: the remembered lookup answers that
        // without going through every component.
        if (t->gameObject()->GetComponent<Rigidbody>() == nullptr) {
            continue;
        }
        // The quick lookup above may have met a body that is not in this world while another on
        // the same object is, so each one is checked.
        for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>()) {
            if (rb->world() == world) {
                return rb;
            }
        }
    }
    return nullptr;
}

} // namespace world_detail

using namespace world_detail;

// ---------------------------------------------------------------------------
// The world's Bullet state and the rules of who touches whom.

struct PhysicsWorld::ContactPair {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;
    bool awake = true;
    // Enter reported to a's objects, to b's (or carried over from the step
    // before). A side hears stays and its exit only after its enter.
    bool reportedA = false;
    bool reportedB = false;
    std::vector<ContactPoint> points; // seen from a: normals from b towards a
    glm::vec3 impulseOnA{0.0f};
};

struct PhysicsWorld::Impl {
    enum class Motion { Static, Kinematic, Dynamic };

    // Bullet asks this when it is about to add a pair to its cache. A pair already there is not
    // removed merely because the answer would now be no, so a change of layer, trigger flag or
    // motion does not undo it by itself.
    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
            return ObjectsMayPair(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                  static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        }
    };

    // The order of these members matters: the dispatcher and the world take the addresses of
    // members declared above them, and destruction runs in reverse, so the world goes while the
    // parts it was built on still exist.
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
    // The sweeps collect the colliders they start in here, by way of Overlap, which gathers into
    // overlapScratch first; both lists are in use during one sweep. Their contents last only until
    // the next query on this world clears them.
    std::vector<Collider*> skipScratch;
    std::vector<Collider*> overlapScratch;
    // The bodies the frame's interpolation places, parents first.
    std::vector<Rigidbody*> placeScratch;

    Impl()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {
        // Installed before any object can be added, so that no pair is formed without the rules.
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        // Bullet then refreshes the bounds of active objects only. A static or sleeping object
        // moved by hand needs its bounds updated explicitly, or the broadphase keeps finding it in
        // its old place.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(ToBt(Physics::gravity()));
        // At least one iteration, so that a setting of zero or less still solves contacts.
        world.getSolverInfo().m_numIterations = std::max(1, Physics::defaultSolverIterations);
        // These hooks are global in Bullet, not per world. Each Impl sets the same static
        // function, which reads all it needs from the two shapes, so several worlds can share it.
        // They judge the children of a compound, which the broadphase sees as one object.
        gCompoundChildShapePairCallback = &ChildPairCallback;
        gCompoundCompoundChildShapePairCallback = &ChildPairCallback;
    }

    // Gives the body a collider counts as part of, with body_ taking precedence over followBody_,
    // or null if it has neither. MayTouch and the wheel rays rely on it to treat a following
    // collider as the body's own.
    static Rigidbody* OwnerBody(const Collider& c) { return c.body_ != nullptr ? c.body_ : c.followBody_; }

    // The switch sits on the body and covers all colliders that OwnerBody assigns to it; a
    // collider without a body always detects.
    static bool DetectsCollisions(const Collider& c) {
        const Rigidbody* b = OwnerBody(c);
        return b == nullptr || b->detectCollisions_;
    }

    // The order of the tests matters: a character controller is kinematic whatever body it has. A
    // collider that merely follows a body is kinematic even if that body is dynamic, so when solid
    // it gets contacts only with dynamic bodies.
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
        // Comparing the worlds after the null test on a covers b too: an unregistered b cannot
        // equal a's world.
        if (&a == &b || a.world_ == nullptr || a.world_ != b.world_) {
            return false;
        }
        const Rigidbody* ba = OwnerBody(a);
        // Two colliders without a body both have a null owner. The null test keeps them from being
        // taken for parts of the same body.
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
        if (!MayTouch(a, b)) {
            return false;
        }
        const Motion ma = MotionOf(a);
        const Motion mb = MotionOf(b);
        if (a.isTrigger_ || b.isTrigger_) {
            return ma != Motion::Static || mb != Motion::Static;
        }
        // Two kinematic solids, or a kinematic and a static one, get no contacts, since neither
        // would be moved by them. If one of the two is a trigger, the kinematic one is enough for
        // the test above.
        return ma == Motion::Dynamic || mb == Motion::Dynamic;
    }

    // Calls fn on a collider object's single collider, or on a body's colliders in turn, and stops
    // at the first true. Null and objects of any other kind answer false, so they neither pair nor
    // turn up in queries.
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

    // One wanted pair of colliders is enough to let the two objects pair; ChildPairCallback later
    // turns away the child pairs that are not wanted. Three colliders against two take at most six
    // checks.
    static bool ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) {
        return AnyCollider(a, [&](const Collider& ca) {
            return AnyCollider(b, [&](const Collider& cb) { return PairWanted(ca, cb); });
        });
    }

    static bool ChildPairCallback(const btCollisionShape* shape0, const btCollisionShape* shape1) {
        const Collider* a = ColliderOfShape(shape0);
        const Collider* b = ColliderOfShape(shape1);
        // A shape that belongs to no collider, such as one made just for a query, is let through.
        // Refusing it would hide the children of compound bodies from contact tests.
        if (a == nullptr || b == nullptr) {
            return true;
        }
        return PairWanted(*a, *b);
    }

    static bool ColliderPasses(const PhysicsWorld& world, const Collider& c, const QueryOptions& options) {
        // The caller's filter runs last in this method, so it sees only colliders of this world
        // that have passed the detection, trigger and layer tests.
        if (c.world_ != &world || !DetectsCollisions(c)) {
            return false;
        }
        if (!options.hitTriggers && c.isTrigger_) {
            return false;
        }
        const int layer = c.gameObject()->layer();
        // Bit n stands for layer n: a mask of 5, binary 101, lets layers 0 and 2 through.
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
        // The points f and t are in Bullet's coordinates, with origin_ already taken off. A null
        // `every` asks for the nearest hit alone. The options are held by reference and must
        // outlive the collector.
        RayCollector(const PhysicsWorld& w, const QueryOptions& o, const btVector3& f, const btVector3& t,
                     std::vector<RaycastHit>* every)
            : world(w), options(o), from(f), to(t), all(every) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!ObjectPasses(world, object, options)) {
                return false;
            }
            // A lone box is met exactly here; the general convex ray cast
            // iterates, and along a box hundreds of units long it misses or
            // lands short.
            if (object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                // Bullet declares needsCollision const, yet the box test records its hit at once,
                // hence the cast. Returning false afterwards keeps Bullet from casting against the
                // same box again. A box inside a compound does not come this way.
                const_cast<RayCollector*>(this)->RayAgainstBox(object);
                return false;
            }
            return true;
        }

        // The slab test in the box's own frame. A ray that starts inside or on
        // the box's surface does not meet it (as the convex cast behaves); one
        // running along a face does.
        void RayAgainstBox(const btCollisionObject* object) {
            const btTransform& xf = object->getWorldTransform();
            const btVector3 h = static_cast<const btBoxShape*>(object->getCollisionShape())->getHalfExtentsWithMargin();
            // In the box's frame the ray is o + t * d with t from 0 to 1, so t can serve directly
            // as Bullet's hit fraction.
            const btVector3 o = xf.invXform(from);
            const btVector3 d = xf.invXform(to) - o;
            btScalar enter = -BT_LARGE_FLOAT;
            btScalar leave = BT_LARGE_FLOAT;
            int axis = -1;
            for (int i = 0; i < 3; ++i) {
                // The ray runs parallel to these two faces, and dividing by d would blow up.
                // Outside them it can never meet the box; between them, or exactly on one, this
                // axis sets no limit on t.
                if (btFabs(d[i]) < SIMD_EPSILON) {
                    if (o[i] < -h[i] || o[i] > h[i]) {
                        return;
                    }
                    continue;
                }
                // With h = 1, o = -3 and d = 10 the ray enters this slab at t = 0.2 and leaves it
                // at 0.4. A negative d yields the two the other way round, hence the swap.
                btScalar t0 = (-h[i] - o[i]) / d[i];
                btScalar t1 = (h[i] - o[i]) / d[i];
                if (t0 > t1) {
                    std::swap(t0, t1);
                }
                // The ray is inside the box only once it is inside all three slabs, so the latest
                // entry counts, and its axis names the face that was hit. The earliest exit counts
                // likewise.
                if (t0 > enter) {
                    enter = t0;
                    axis = i;
                }
                leave = std::min(leave, t1);
            }
            // In order: a ray of no length, a miss, a start in, on or past the box, a box beyond
            // the ray's end, and a box no nearer than the hit already held.
            if (axis < 0 || enter > leave || !(enter > 0) || enter > 1 || enter >= m_closestHitFraction) {
                return;
            }
            btVector3 n(0, 0, 0);
            // The face that was met looks against the ray: moving along +x, it is the one at -x.
            n[axis] = d[axis] > 0 ? -1 : 1;
            btCollisionWorld::LocalRayResult r(object, nullptr, xf.getBasis() * n, enter);
            addSingleResult(r, true);
        }

        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Bullet gives the triangle's index for a mesh but the child's index for a compound,
            // in the same field. ResolveCollider uses it to find the collider; -1 stands for no
            // index.
            const int part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = ResolveCollider(r.m_collisionObject, part);
            if (c == nullptr || !ColliderPasses(world, *c, options)) {
                // Returning the fraction unchanged makes the ray pass through a collider that does
                // not count, so one behind it can still be hit.
                return m_closestHitFraction;
            }
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            const btVector3 dir = to - from;
            // A triangle met from behind would give a normal along the ray; the reported one
            // always faces against it.
            if (n.dot(dir) > 0) {
                n = -n;
            }
            if (n.length2() > 0) {
                n.normalize();
            }
            RaycastHit hit;
            hit.collider = c;
            hit.distance = static_cast<float>(r.m_hitFraction * dir.length());
            hit.point = ToGlm(from.lerp(to, r.m_hitFraction)) + world.origin_;
            hit.normal = ToGlm(n);
            // Only a concave shape on a collider's own object yields a true triangle index. For a
            // compound, part is the number of a child and must not be reported as a triangle.
            const bool mesh = r.m_collisionObject->getUserIndex() == KIND_COLLIDER &&
                              r.m_collisionObject->getCollisionShape()->isConcave();
            hit.triangleIndex = mesh ? part : -1;
            // The base class's hasHit() reads this field, and RaycastClosest depends on that.
            m_collisionObject = r.m_collisionObject;
            if (all == nullptr) {
                // A smaller fraction shortens the rest of the cast, so what lies farther away is
                // no longer reported.
                m_closestHitFraction = r.m_hitFraction;
                best = hit;
                return r.m_hitFraction;
            }
            // The fraction stays as it was, so Bullet goes on to the objects behind this one. One
            // mesh may add several triangles, which KeepNearestPerCollider reduces to the nearest.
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
        // The length must equal the way from start to end given to convexSweepTest, because hit
        // distances are computed as fractions of it. The options and both lists are kept by
        // reference or pointer and must outlive the collector.
        SweepCollector(const PhysicsWorld& w, const QueryOptions& o, float length, const btVector3& direction,
                       std::vector<RaycastHit>* every, const std::vector<Collider*>* skipped)
            : world(w), options(o), distance(length), dir(direction), all(every), skip(skipped) {}

        bool Skipped(const Collider* c) const {
            return skip != nullptr && std::find(skip->begin(), skip->end(), c) != skip->end();
        }

        // Shapes the cast starts in are left out before the (costly) sweep.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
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
            // Needed although needsCollision asks the same: that let the whole body through on
            // account of one collider, and the one hit here may be another that is in the skip
            // list.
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
            hit.point = ToGlm(r.m_hitPointLocal) + world.origin_;
            hit.normal = ToGlm(n);
            const bool mesh = r.m_hitCollisionObject->getUserIndex() == KIND_COLLIDER &&
                              r.m_hitCollisionObject->getCollisionShape()->isConcave();
            hit.triangleIndex = mesh ? part : -1;
            if (all == nullptr) {
                // The fraction starts at 1, so a first hit at the very end of the sweep would fail
                // the comparison; `!found` lets it in.
                if (r.m_hitFraction < m_closestHitFraction || !found) {
                    m_closestHitFraction = r.m_hitFraction;
                    best = hit;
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
        // The same point as best.point, before origin_ is added.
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
            // Bullet may put the probe on either side of the pair. The index has to come from the
            // other side, or the wrong child of a compound would be looked up.
            const bool probeFirst = w0->getCollisionObject() == probe;
            const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
            Collider* c = ResolveCollider(other, probeFirst ? index1 : index0);
            // Bullet also reports points that are still a little apart. A gap of 0.00005 counts as
            // touching, one of 0.01 does not. The search keeps a collider with several contact
            // points from being listed twice.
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
        // Adds no trigger test of its own: triggers stay out only if options.hitTriggers is false.
        PenetrationCollector(const PhysicsWorld& w, const QueryOptions& o, const btCollisionObject* p)
            : world(w), options(o), probe(p) {}

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // The probe may be an object of this world, which must not be pushed out of itself.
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
            // A negative distance means overlap: -0.02 is a depth of 0.02. Overlaps of up to
            // 0.0001 give no push.
            const float depth = -static_cast<float>(cp.getDistance());
            if (depth <= 1e-4f) {
                return 0;
            }
            // The normal on B points towards A.
            glm::vec3 n = ToGlm(cp.m_normalWorldOnB);
            // The normal has to point out of the other collider towards the probe, so it is turned
            // round when the probe is B.
            if (!probeFirst) {
                n = -n;
            }
            // Each collider keeps one push, that of its deepest point, with depth and normal
            // replaced together: points 0.01 and 0.03 deep leave the second one's normal and 0.03.
            for (auto& entry : pushes) {
                if (entry.collider == c) {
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

        // Moving the probe by depth along normal takes it out of the collider at that point.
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

} // namespace engine
