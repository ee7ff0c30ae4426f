#pragma once

#include <span>

#include <glm/vec3.hpp>

namespace engine {
class Rigidbody;
}

namespace korvan {

// Switches the physical state of ragdoll limbs (riders, pedestrians,
// passengers and the replay share it).
class PhysicsTools {
public:
    PhysicsTools() = delete;

    // In this order: interpolation, collision detection, the collider
    // on the limb's object, the velocity, kinematic.
    static void SetLimbState(engine::Rigidbody* limb, bool kinematic, const glm::vec3& velocity, bool collision,
                             bool interpolate);
    static void SetLimbState(std::span<engine::Rigidbody* const> limbs, bool kinematic, const glm::vec3& velocity,
                             bool collision, bool interpolate);
};

} // namespace korvan
