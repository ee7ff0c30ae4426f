/*
 * Ties a collider's lifetime and settings to the physics world of its scene. OnEnable joins that
 * world, while OnDisable, OnDestroy and the destructor leave it if world_ is still set. Setters
 * change the member first and then tell the world, so a collider outside one just keeps the value
 * until it is added. Queries use the world's data when registered; bounds and attachedRigidbody
 * can also work without it.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
    if (world_ != nullptr) {
        world_->RemoveCollider(*this);
    }
    // Ignored pairs are stored on both sides as raw pointers, so each partner must drop this
    // collider or keep a dangling entry.
    for (Collider* other : ignored_) {
        auto& theirs = other->ignored_;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    }
    ignored_.clear();
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::ForScene(gameObject()->scene(), true)) {
        world->AddCollider(*this);
    }
}

void Collider::OnDisable() {
    if (world_ != nullptr) {
        world_->RemoveCollider(*this);
    }
}

void Collider::OnDestroy() {
    if (world_ != nullptr) {
        world_->RemoveCollider(*this);
    }
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) {
        return;
    }
    isTrigger_ = trigger;
    if (world_ != nullptr) {
        world_->RefreshCollider(*this);
    }
}

void Collider::SetFriction(float friction) {
    friction_ = std::max(0.0f, friction);
    if (world_ != nullptr) {
        world_->RebuildColliderShape(*this);
    }
}

void Collider::SetBounciness(float bounciness) {
    bounciness_ = std::clamp(bounciness, 0.0f, 1.0f);
    if (world_ != nullptr) {
        world_->RebuildColliderShape(*this);
    }
}

void Collider::ShapeChanged() {
    if (world_ != nullptr) {
        world_->RebuildColliderShape(*this);
    }
}

// Prefers the body the world has assigned, then the one being followed. Otherwise it climbs from
// this object to the root; an object whose bodies are all disabled is passed over and the search
// goes on at its parent.
Rigidbody* Collider::attachedRigidbody() const {
    if (body_ != nullptr) {
        return body_;
    }
    if (followBody_ != nullptr) {
        return followBody_;
    }
    for (const Transform* t = transform(); t != nullptr; t = t->parent()) {
        if (t->gameObject()->GetComponent<Rigidbody>() == nullptr) {
            continue;
        }
        for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>()) {
            if (rb->enabled()) {
                return rb;
            }
        }
    }
    return nullptr;
}

Bounds Collider::bounds() const {
    if (world_ != nullptr) {
        return world_->ColliderBounds(*this);
    }
    const Transform* t = transform();
    if (t == nullptr) {
        return Bounds();
    }
    const glm::mat4& m = t->localToWorldMatrix();
    auto shape = CreateShape(physics_detail::ScaleOf(m));
    btVector3 lo;
    btVector3 hi;
    // A character capsule stays upright, so the object's rotation is left out of its box.
    const glm::quat rotation = IsCharacterController() ? glm::quat(1, 0, 0, 0) : physics_detail::RotationOf(m);
    shape->getAabb(physics_detail::MakeTransform(glm::vec3(0.0f), rotation), lo, hi);
    // The box was taken at the origin and is now shifted to the shape's world centre, which
    // carries the centre offset through the full object matrix.
    const glm::vec3 centre = t->TransformPoint(ShapeCenter());
    return Bounds::FromMinMax(physics_detail::ToGlm(lo) + centre, physics_detail::ToGlm(hi) + centre);
}

bool Collider::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance) const {
    if (world_ == nullptr) {
        return false;
    }
    return world_->RaycastCollider(*this, origin, direction, maxDistance, hit);
}

// Looking in one list is enough because ignored pairs are kept symmetric.
bool Collider::Ignores(const Collider* other) const {
    if (ignored_.empty() || other == nullptr) {
        return false;
    }
    return std::find(ignored_.begin(), ignored_.end(), other) != ignored_.end();
}

} // namespace engine
