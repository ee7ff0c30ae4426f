#pragma once

#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Rigidbody;
}

namespace korvan {

// One limb body's recorded state: its rotation and angular velocity. The
// rider and ragdoll streams keep one per limb in each frame.
struct LimbSample {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 angularVelocity{0.0f};

    // Poses the limbs between two frames' samples at t (0..1) and holds them
    // kinematic. A frame from a model with fewer limbs moves only the limbs
    // it has.
    static void Apply(const std::vector<LimbSample>& from, const std::vector<LimbSample>& to, float t,
                      float frametime, const std::vector<engine::Rigidbody*>& limbs);
};

} // namespace korvan
