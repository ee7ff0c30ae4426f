/*
 * Builds a Bullet capsule along one of three local axes; the setters store a cleaned value and
 * request a rebuild. CreateShape cleans the values again, because the registered fields bind the
 * members directly and bypass the setters.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void CapsuleCollider::SetCenter(const glm::vec3& center) {
    center_ = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = std::abs(radius);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = std::abs(height);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    if (direction < 0 || direction > 2) {
        return;
    }
    direction_ = direction;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    const int axis = std::clamp(direction_, 0, 2);
    const float along = s[axis];
    // A capsule's section stays round, so the larger cross scale wins: scale (2, 1, 3) along y
    // gives 3.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float radius = std::max(1e-4f, std::abs(radius_) * across);
    // Bullet wants the distance between the sphere centres: height 2 with radius 0.5 leaves 1.
    const float cylinder = std::max(0.0f, std::abs(height_) * along - 2.0f * radius);
    switch (axis) {
    case 0:
        return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    case 2:
        return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    default:
        return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
}

const bool registeredByName = (ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider"), true);

} // namespace engine
