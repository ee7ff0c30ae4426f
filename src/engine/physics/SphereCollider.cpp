/*
 * Stores a local-space sphere, reports each setter call through ShapeChanged and builds the
 * matching Bullet shape on request.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void SphereCollider::SetCenter(const glm::vec3& center) {
    center_ = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    radius_ = std::abs(radius);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const glm::vec3& scale) const {
    const glm::vec3 s = glm::abs(scale);
    const float largest = std::max(s.x, std::max(s.y, s.z));
    // Radius 0.5 under scale (1, -3, 2) gives 1.5. The floor keeps a zero radius or scale from
    // producing a sphere without size.
    return std::make_unique<btSphereShape>(std::max(1e-4f, std::abs(radius_) * largest));
}

const bool registeredByName = (ComponentRegistry::Register<SphereCollider>("SphereCollider"), true);

} // namespace engine
