/*
 * Holds the global physics settings and answers scene queries by asking each physics world in turn
 * and merging the results. A query first syncs the worlds, then turns its mask and trigger choice
 * into options; closest-hit forms keep the smallest distance, and the forms returning several hits
 * gather, sort and copy them. Rays have their own path, while sphere, capsule and box casts share
 * the sweep helpers. Gravity and the layer matrix live in one settings object, and changing them
 * through the setters also informs the existing worlds.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/base/Quaternion.h"
#include "engine/physics/Rigidbody.h"
#include "engine/base/Time.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr glm::vec3 DEFAULT_GRAVITY{0.0f, -9.81f, 0.0f};

// The layer matrix is kept symmetric: bit j of entry i equals bit i of entry j. It starts with all
// bits set, so all layers collide.
struct Settings {
    glm::vec3 gravity = DEFAULT_GRAVITY;
    // Bit j of entry i: layers i and j collide.
    std::array<uint32_t, 32> layerMasks{};
    Settings() { layerMasks.fill(0xFFFFFFFFu); }
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
Settings& S() {
    static Settings settings;
    return settings;
}

// Guards the shifts on 32-bit masks, since shifting by a negative count or by 32 or more is
// undefined.
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

// Replaces UseGlobal with the current value of queriesHitTriggers, read at the time of the query;
// an explicit choice passes through unchanged.
QueryTriggerInteraction Resolve(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal) {
        return Physics::queriesHitTriggers ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore;
    }
    return q;
}

PhysicsWorld::QueryOptions Options(int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld::QueryOptions options;
    options.layerMask = layerMask;
    options.hitTriggers = Resolve(triggers) == QueryTriggerInteraction::Collide;
    return options;
}

// Queries see moves made by game code since the start of the frame.
void PrepareWorlds() {
    // Must run before a world is searched, or the query would miss recent moves. The flag picks
    // between the full sync and the one meant for queries.
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        if (Physics::autoSyncTransforms) {
            w->SyncTransforms();
        } else {
            w->SyncForQuery();
        }
    }
}

// Equal distances are settled by instance id, so the order does not depend on the order in which
// worlds report hits. This matters for sweeps that start inside several colliders, all of which
// have distance 0. Each hit needs a non-null collider here.
void SortHits(std::vector<RaycastHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        return a.collider->instanceId() < b.collider->instanceId();
    });
}

// Expects sorted hits, so that a short span loses the farthest ones: 5 hits into a span of 3
// copies the nearest 3 and returns 3. The return value is the number copied, not the number found.
int CopyHits(const std::vector<RaycastHit>& hits, std::span<RaycastHit> results) {
    const size_t n = std::min(hits.size(), results.size());
    std::copy_n(hits.begin(), n, results.begin());
    return static_cast<int>(n);
}

// Writes to the caller's hit only when something is found, so a miss leaves it as it was. On equal
// distances the world asked first wins, because the comparison is strict.
bool ClosestSweep(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                  const glm::vec3& direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers,
                  RaycastHit& hit) {
    PrepareWorlds();
    const auto options = Options(layerMask, triggers);
    bool found = false;
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        RaycastHit h;
        if (w->SweepClosest(shape, from, rotation, direction, maxDistance, options, h) &&
            (!found || h.distance < hit.distance)) {
            hit = h;
            found = true;
        }
    }
    return found;
}

// Hits of the casts that return every hit: kept between calls, so that the
// non-allocating forms allocate nothing once warmed up (main thread only).
std::vector<RaycastHit>& Scratch() {
    // One buffer serves both the ray and the sweep forms, so its contents last only until the next
    // such call and must be copied out before then.
    static std::vector<RaycastHit> hits;
    return hits;
}

void EverySweepInto(std::vector<RaycastHit>& hits, const btConvexShape& shape, const glm::vec3& from,
                    const glm::quat& rotation, const glm::vec3& direction, float maxDistance, int layerMask,
                    QueryTriggerInteraction triggers) {
    PrepareWorlds();
    const auto options = Options(layerMask, triggers);
    // Worlds append to the list, so old hits must go first; clearing keeps the capacity for reuse.
    hits.clear();
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->SweepEvery(shape, from, rotation, direction, maxDistance, options, hits);
    }
    SortHits(hits);
}

std::vector<RaycastHit> EverySweep(const btConvexShape& shape, const glm::vec3& from, const glm::quat& rotation,
                                   const glm::vec3& direction, float maxDistance, int layerMask,
                                   QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    EverySweepInto(hits, shape, from, rotation, direction, maxDistance, layerMask, triggers);
    return hits;
}

int EverySweepNonAlloc(std::span<RaycastHit> results, const btConvexShape& shape, const glm::vec3& from,
                       const glm::quat& rotation, const glm::vec3& direction, float maxDistance, int layerMask,
                       QueryTriggerInteraction triggers) {
    EverySweepInto(Scratch(), shape, from, rotation, direction, maxDistance, layerMask, triggers);
    return CopyHits(Scratch(), results);
}

// A capsule between two sphere centres: its shape and pose.
struct CapsuleProbe {
    // Bullet's capsule runs along its local y axis, and its height is the distance between the
    // sphere centres, without the caps. Points (0, 0, 0) and (2, 0, 0) give height 2, centre (1,
    // 0, 0) and a rotation taking +y to +x.
    CapsuleProbe(const glm::vec3& p1, const glm::vec3& p2, float radius)
        : shape(std::max(1e-4f, radius), glm::length(p2 - p1)), centre((p1 + p2) * 0.5f) {
        const glm::vec3 axis = p2 - p1;
        const float len = glm::length(axis);
        // Points that almost coincide give no usable axis, and dividing by their distance could
        // produce NaN. The capsule is then nearly a sphere, so the identity rotation will do.
        rotation = len > 1e-6f ? Quaternion::FromToRotation(glm::vec3(0, 1, 0), axis / len) : glm::quat(1, 0, 0, 0);
    }
    btCapsuleShape shape;
    glm::vec3 centre;
    glm::quat rotation{1, 0, 0, 0};
};

} // namespace

// ResetSettings repeats these defaults, so a change here must be made there too.
bool Physics::queriesHitTriggers = true;
bool Physics::autoSyncTransforms = false;
float Physics::defaultContactOffset = 0.01f;
float Physics::maxSubstepTime = 1.0f / 60.0f;
int Physics::defaultSolverIterations = 10;
float Physics::sleepLinearThreshold = 0.1f;
float Physics::sleepAngularThreshold = 0.1f;

glm::vec3 Physics::gravity() { return S().gravity; }

void Physics::SetGravity(const glm::vec3& gravity) {
    // One NaN or infinite component rejects the whole vector and keeps the previous gravity.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        return;
    }
    S().gravity = gravity;
    // Worlds that already exist have to be told; storing the value alone would not reach them.
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->ApplyGravity();
    }
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
        return;
    }
    auto& masks = S().layerMasks;
    // A cleared bit means ignored. Reading one order is enough because both are written together,
    // and an unchanged setting returns before the worlds are refreshed.
    const bool was = (masks[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
    if (was == ignore) {
        return;
    }
    if (ignore) {
        // Ignoring layers 3 and 5 clears bit 5 of entry 3 and bit 3 of entry 5. With the same
        // layer twice, both lines clear the same bit.
        masks[static_cast<size_t>(layer1)] &= ~(1u << layer2);
        masks[static_cast<size_t>(layer2)] &= ~(1u << layer1);
    } else {
        masks[static_cast<size_t>(layer1)] |= 1u << layer2;
        masks[static_cast<size_t>(layer2)] |= 1u << layer1;
    }
    // Pairs of those layers are looked at again.
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->RefreshLayers(layer1, layer2);
    }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
        // An invalid layer reports false, meaning not ignored, whereas GetLayerCollisionMask
        // returns an empty mask for one.
        return false;
    }
    return (S().layerMasks[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
}

int Physics::GetLayerCollisionMask(int layer) {
    if (!ValidLayer(layer)) {
        return 0;
    }
    // With all 32 bits set the signed result is -1, the same value as ALL_LAYERS.
    return static_cast<int>(S().layerMasks[static_cast<size_t>(layer)]);
}

void Physics::ResetLayerCollisionMatrix() {
    for (int i = 0; i < 32; ++i) {
        // Starting at i covers each pair once, the diagonal included, since a call sets both
        // orders. Going through IgnoreLayerCollision refreshes the worlds only for pairs that were
        // ignored.
        for (int j = i; j < 32; ++j) {
            IgnoreLayerCollision(i, j, false);
        }
    }
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (a == nullptr || b == nullptr || a == b) {
        return;
    }
    // Stops a repeated call from adding the same entry to the lists twice.
    if (a->Ignores(b) == ignore) {
        return;
    }
    if (ignore) {
        // The lists hold plain pointers and change together, so each collider names the other.
        // Code that removes a collider has to clear it from its partners' lists as well.
        a->ignored_.push_back(b);
        b->ignored_.push_back(a);
    } else {
        std::erase(a->ignored_, b);
        std::erase(b->ignored_, a);
    }
    // Only two colliders in the same world can have a pair to look at again; otherwise the lists
    // alone record the setting.
    if (a->world_ != nullptr && a->world_ == b->world_) {
        a->world_->RefreshPair(*a, *b);
    }
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    // A null collider on either side gives false.
    return a != nullptr && b != nullptr && a->Ignores(b);
}

void Physics::SyncTransforms() {
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->SyncTransforms();
    }
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// Asks each world for its closest hit and keeps the nearest overall. The caller's hit is untouched
// on a miss, and a tie goes to the world asked first.
bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    PrepareWorlds();
    const auto options = Options(layerMask, triggers);
    bool found = false;
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        RaycastHit h;
        if (w->RaycastClosest(origin, direction, maxDistance, options, h) && (!found || h.distance < hit.distance)) {
            hit = h;
            found = true;
        }
    }
    return found;
}

namespace {

// The ray counterpart of EverySweepInto: sync, clear, let each world append, then sort across
// worlds.
void RaycastInto(std::vector<RaycastHit>& hits, const glm::vec3& origin, const glm::vec3& direction,
                 float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    PrepareWorlds();
    const auto options = Options(layerMask, triggers);
    hits.clear();
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->RaycastEvery(origin, direction, maxDistance, options, hits);
    }
    SortHits(hits);
}

} // namespace

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    RaycastInto(hits, origin, direction, maxDistance, layerMask, triggers);
    return hits;
}

int Physics::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, std::span<RaycastHit> results,
                             float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    RaycastInto(Scratch(), origin, direction, maxDistance, layerMask, triggers);
    return CopyHits(Scratch(), results);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, triggers);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    const glm::vec3 d = end - start;
    const float len = glm::length(d);
    // Written as a negation so that a NaN length is rejected along with a zero one.
    if (!(len > 0.0f)) {
        return false;
    }
    // The direction is passed unnormalised and the length becomes the maximum distance: from (0,
    // 0, 0) to (0, 0, 4) the ray reaches 4 units, not 16.
    return Raycast(start, d, hit, len, layerMask, triggers);
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    // A zero or negative radius becomes a tiny sphere. The argument order matters for NaN: the
    // comparison fails and std::max returns its first argument, 1e-4.
    btSphereShape shape(std::max(1e-4f, radius));
    return ClosestSweep(shape, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, layerMask, triggers, hit);
}

std::vector<RaycastHit> Physics::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    btSphereShape shape(std::max(1e-4f, radius));
    return EverySweep(shape, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, layerMask, triggers);
}

int Physics::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                std::span<RaycastHit> results, float maxDistance, int layerMask,
                                QueryTriggerInteraction triggers) {
    btSphereShape shape(std::max(1e-4f, radius));
    return EverySweepNonAlloc(results, shape, origin, glm::quat(1, 0, 0, 0), direction, maxDistance, layerMask,
                              triggers);
}

bool Physics::CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius, const glm::vec3& direction,
                          RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    // The probe sweeps from the midpoint of the two points, so the cast moves that centre along
    // the direction.
    CapsuleProbe probe(point1, point2, radius);
    return ClosestSweep(probe.shape, probe.centre, probe.rotation, direction, maxDistance, layerMask, triggers, hit);
}

std::vector<RaycastHit> Physics::CapsuleCastAll(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                                const glm::vec3& direction, float maxDistance, int layerMask,
                                                QueryTriggerInteraction triggers) {
    CapsuleProbe probe(point1, point2, radius);
    return EverySweep(probe.shape, probe.centre, probe.rotation, direction, maxDistance, layerMask, triggers);
}

int Physics::CapsuleCastNonAlloc(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                 const glm::vec3& direction, std::span<RaycastHit> results, float maxDistance,
                                 int layerMask, QueryTriggerInteraction triggers) {
    CapsuleProbe probe(point1, point2, radius);
    return EverySweepNonAlloc(results, probe.shape, probe.centre, probe.rotation, direction, maxDistance, layerMask,
                              triggers);
}

bool Physics::BoxCast(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                      RaycastHit& hit, const glm::quat& orientation, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // Signs are dropped and each side gets a minimum, so (-1, 0, 2) becomes (1, 0.0001, 2).
    btBoxShape shape(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
    // Normalising lets callers pass a quaternion that has drifted from unit length, which would
    // otherwise not be a pure rotation.
    return ClosestSweep(shape, center, glm::normalize(orientation), direction, maxDistance, layerMask, triggers, hit);
}

std::vector<RaycastHit> Physics::BoxCastAll(const glm::vec3& center, const glm::vec3& halfExtents,
                                            const glm::vec3& direction, const glm::quat& orientation,
                                            float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    btBoxShape shape(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
    return EverySweep(shape, center, glm::normalize(orientation), direction, maxDistance, layerMask, triggers);
}

int Physics::BoxCastNonAlloc(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec3& direction,
                             std::span<RaycastHit> results, const glm::quat& orientation, float maxDistance,
                             int layerMask, QueryTriggerInteraction triggers) {
    btBoxShape shape(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
    return EverySweepNonAlloc(results, shape, center, glm::normalize(orientation), direction, maxDistance, layerMask,
                              triggers);
}

namespace {

// Collects from all worlds, then sorts by instance id, because an overlap has no distance to order
// by. The list is cleared first since worlds append to it.
void OverlapSphereInto(std::vector<Collider*>& found, const glm::vec3& position, float radius, int layerMask,
                       QueryTriggerInteraction triggers) {
    PrepareWorlds();
    btSphereShape shape(std::max(1e-4f, radius));
    const auto options = Options(layerMask, triggers);
    found.clear();
    for (PhysicsWorld* w : PhysicsWorld::All()) {
        w->Overlap(shape, position, glm::quat(1, 0, 0, 0), options, found);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Collider* a, const Collider* b) { return a->instanceId() < b->instanceId(); });
}

} // namespace

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    OverlapSphereInto(found, position, radius, layerMask, triggers);
    return found;
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& position, float radius, std::span<Collider*> results,
                                   int layerMask, QueryTriggerInteraction triggers) {
    // Kept between calls to reuse its capacity, like Scratch, and so likewise for one thread at a
    // time.
    static std::vector<Collider*> found;
    OverlapSphereInto(found, position, radius, layerMask, triggers);
    const size_t n = std::min(found.size(), results.size());
    // When the span is too small, the colliders with the lowest instance ids are kept, not the
    // nearest ones.
    std::copy_n(found.begin(), n, results.begin());
    return static_cast<int>(n);
}

bool Physics::CheckSphere(const glm::vec3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
    // Gathers and sorts the full overlap list just to see whether it is empty, so it costs as much
    // as OverlapSphere.
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

void Physics::ResetSettings() {
    queriesHitTriggers = true;
    autoSyncTransforms = false;
    defaultContactOffset = 0.01f;
    maxSubstepTime = 1.0f / 60.0f;
    defaultSolverIterations = 10;
    sleepLinearThreshold = 0.1f;
    sleepAngularThreshold = 0.1f;
    // Gravity and the matrix go through their functions, so existing worlds pick up the change;
    // the plain fields above are only assigned.
    SetGravity(DEFAULT_GRAVITY);
    ResetLayerCollisionMatrix();
}

} // namespace engine
