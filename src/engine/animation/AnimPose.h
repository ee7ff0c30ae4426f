#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace engine {

// Local transforms of a set of bones (indexed by the animator's binding),
// with flags telling which channels an animation wrote.
struct AnimPose {
    enum Channel : uint8_t { POSITION = 1, ROTATION = 2, SCALE = 4 };

    std::vector<glm::vec3> positions;
    std::vector<glm::quat> rotations;
    std::vector<glm::vec3> scales;
    std::vector<uint8_t> written;

    size_t size() const { return positions.size(); }
    // n bones at the origin, unrotated, unit scale, nothing written.
    void Reset(size_t n);
    // Copies the values of rest and clears the written flags.
    void SetTo(const AnimPose& rest);
    // Moves this pose towards other by weight (0..1) for every bone; with
    // onlyWritten, only the bones other wrote, and only the channels written.
    void BlendTowards(const AnimPose& other, float weight, bool onlyWritten);
    // Adds weight times other into this pose (an accumulation started from
    // zeros by Clear; finish with Normalize).
    void Accumulate(const AnimPose& other, float weight);
    void Clear();
    void Normalize();
};

} // namespace engine
