/*
 * Answers ray, sweep and overlap queries against the Bullet world. Each refuses input that is not
 * finite, shifts the query into coordinates relative to origin_, and runs one of Impl's
 * collectors. The sweeps first call Overlap to find the colliders the shape starts in:
 * SweepClosest leaves those out, while SweepEvery reports them at distance zero. Results pass
 * through scratch lists in Impl, so one query must be done with them before the next on the same
 * world begins.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace engine {

// ---------------------------------------------------------------------------
// Queries.

bool PhysicsWorld::RaycastClosest(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                  const QueryOptions& options, RaycastHit& hit) {
    if (!Finite(origin) || !Finite(direction)) {
        return false;
    }
    const float len = glm::length(direction);
    // The negated tests refuse NaN as well as zero and negative values.
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) {
        return false;
    }
    const float distance = std::min(maxDistance, MAX_QUERY_DISTANCE);
    const btVector3 from = ToBt(origin - origin_);
    // The direction may have any length: (0, 0, 5) with a distance of 10 ends 10 units along z.
    // Taking off origin_ first lets the large parts cancel before the small ones are added.
    const btVector3 to = ToBt(origin - origin_ + direction / len * distance);
    Impl::RayCollector collector(*this, options, from, to, nullptr);
    impl_->world.rayTest(from, to, collector);
    if (!collector.hasHit()) {
        return false;
    }
    hit = collector.best;
    // Fraction times length can round to slightly more than the limit.
    hit.distance = std::min(hit.distance, distance);
    return true;
}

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
    std::vector<RaycastHit>& found = impl_->hitScratch;
    found.clear();
    Impl::RayCollector collector(*this, options, from, to, &found);
    impl_->world.rayTest(from, to, collector);
    // Earlier contents of hits are kept, so a caller that wants only this ray's hits has to pass
    // an empty list.
    KeepNearestPerCollider(found, hits);
}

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
    // Uses the sweep's own options, so the list holds only colliders the sweep could have
    // reported. Overlap appends, hence the clear before it.
    Overlap(shape, from, rotation, options, overlapping);
    const glm::vec3 dir = direction / len;
    const btTransform start = MakeTransform(from - origin_, rotation);
    const btTransform end = MakeTransform(from - origin_ + dir * distance, rotation);
    Impl::SweepCollector collector(*this, options, distance, ToBt(dir), nullptr, &overlapping);
    impl_->world.convexSweepTest(&shape, start, end, collector, 0);
    // Tests found and not hasHit(), which compares the fraction with 1 and would miss a hit at the
    // very end.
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
    // A shape that already overlaps has no point of first contact: the zero point is only a
    // filler, and the normal simply faces against the sweep.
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
    // The colliders added above were skipped by the collector, so the sweep does not list them a
    // second time.
    KeepNearestPerCollider(found, hits);
}

void PhysicsWorld::Overlap(const btConvexShape& shape, const glm::vec3& position, const glm::quat& rotation,
                           const QueryOptions& options, std::vector<Collider*>& colliders) {
    if (!Finite(position) || !Finite(rotation)) {
        return;
    }
    // A temporary object that is not added to the world; the contact test needs just its shape and
    // pose. The shape's const is cast away because setCollisionShape takes a plain pointer.
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
    probe.setWorldTransform(MakeTransform(position - origin_, rotation));
    std::vector<Collider*>& found = impl_->overlapScratch;
    found.clear();
    Impl::OverlapCollector collector(*this, options, &probe, found);
    impl_->world.contactTest(&probe, collector);
    // Results the caller already had are kept, and a collider among them is not added again.
    for (Collider* c : found) {
        if (std::find(colliders.begin(), colliders.end(), c) == colliders.end()) {
            colliders.push_back(c);
        }
    }
}

} // namespace engine
