/*
 * Resolves a hit to its collider's rigidbody or transform, giving null when the hit has no
 * collider.
 */
#include "engine/RaycastHit.h"

#include "engine/Collider.h"
#include "engine/Transform.h"

namespace engine {

Rigidbody* RaycastHit::rigidbody() const { return collider != nullptr ? collider->attachedRigidbody() : nullptr; }

Transform* RaycastHit::transform() const { return collider != nullptr ? collider->transform() : nullptr; }

} // namespace engine
