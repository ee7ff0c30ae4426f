/*
 * Builds a Bullet box from a centre and size; the setters store their value and then request a
 * shape rebuild.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>

#include "engine/physics/PhysicsBullet.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void BoxCollider::SetCenter(const glm::vec3& center) {
    center_ = center;
    ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
    size_ = glm::abs(size);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const glm::vec3& scale) const {
    // Bullet takes half extents, so size 2 at scale -3 gives 3. The floor keeps a flat box from
    // collapsing to zero thickness.
    const glm::vec3 half = glm::max(glm::abs(size_ * scale) * 0.5f, glm::vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(physics_detail::ToBt(half));
    // The margin lies inside the box; a thin box gets a thin margin.
    const float smallest = std::min(half.x, std::min(half.y, half.z));
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
}

const bool registeredByName = (ComponentRegistry::Register<BoxCollider>("BoxCollider"), true);

} // namespace engine
