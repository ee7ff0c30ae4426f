#pragma once

#include "engine/base/Bounds.h"

namespace engine {
class BoxCollider;
}

namespace korvan {

// The world-space box around a box collider, from its object's placement
// (valid whether or not the collider is registered with the physics world).
engine::Bounds WorldBoxBounds(const engine::BoxCollider& box);

} // namespace korvan
