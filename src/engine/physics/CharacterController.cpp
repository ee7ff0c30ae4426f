/*
 * Holds a character capsule's settings and passes its moves to the physics world. Move just
 * screens the call, and the sweep itself runs in the world's MoveController. A new radius or
 * height rebuilds the shape, a new centre only places it again, and the other limits are simply
 * stored.
 */
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

Rigidbody* ControllerColliderHit::rigidbody() const {
    return collider != nullptr ? collider->attachedRigidbody() : nullptr;
}

GameObject* ControllerColliderHit::gameObject() const {
    return collider != nullptr ? collider->gameObject() : nullptr;
}

CollisionFlags CharacterController::Move(const glm::vec3& motion) {
    if (world() == nullptr || !isActiveAndEnabled()) {
        return CollisionFlags::None;
    }
    // A NaN or infinite component is refused before it can reach the sweep.
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) {
        return CollisionFlags::None;
    }
    return world()->MoveController(*this, motion);
}

void CharacterController::SetCenter(const glm::vec3& center) {
    center_ = center;
    // The shape is built around its own origin, so a new centre changes its placement but not its
    // geometry.
    if (world() != nullptr) {
        world()->PlaceStandalone(*this);
    }
}

void CharacterController::SetRadius(float radius) {
    radius_ = std::max(1e-3f, std::abs(radius));
    ShapeChanged();
}

void CharacterController::SetHeight(float height) {
    height_ = std::abs(height);
    ShapeChanged();
}

void CharacterController::SetSlopeLimit(float degrees) { slopeLimit_ = std::clamp(degrees, 0.0f, 180.0f); }

void CharacterController::SetStepOffset(float offset) { stepOffset_ = std::max(0.0f, offset); }

void CharacterController::SetSkinWidth(float width) { skinWidth_ = std::max(0.0001f, width); }

void CharacterController::SetMinMoveDistance(float distance) { minMoveDistance_ = std::max(0.0f, distance); }

glm::vec3 CharacterController::bottomSphereCenter() const {
    // Height 2 and radius 0.5 put each sphere centre 0.5 from the middle. When the height is below
    // twice the radius this is 0 and both ends coincide.
    const float half = std::max(height_ * 0.5f - radius_, 0.0f);
    return transform()->TransformPoint(center_) - glm::vec3(0.0f, half, 0.0f);
}

glm::vec3 CharacterController::topSphereCenter() const {
    const float half = std::max(height_ * 0.5f - radius_, 0.0f);
    return transform()->TransformPoint(center_) + glm::vec3(0.0f, half, 0.0f);
}

// The scale is ignored, so scaling the object leaves the capsule's size alone. The radius floor is
// repeated for values set through the registered field.
std::unique_ptr<btCollisionShape> CharacterController::CreateShape(const glm::vec3&) const {
    const float radius = std::max(1e-3f, radius_);
    const float cylinder = std::max(0.0f, height_ - 2.0f * radius);
    return std::make_unique<btCapsuleShape>(radius, cylinder);
}

const bool registeredByName = (ComponentRegistry::Register<CharacterController>("CharacterController"), true);

} // namespace engine
