/*
 * Both lookups go through the hit collider, so a default-constructed hit, which has none, gives
 * nullptr for each.
 */
#include "engine/physics/RaycastHit.h"

#include "engine/physics/Collider.h"
#include "engine/scene/Transform.h"

namespace engine {

Rigidbody* RaycastHit::rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }

Transform* RaycastHit::transform() const { return collider != nullptr ? collider->transform() : nullptr; }

} // namespace engine
