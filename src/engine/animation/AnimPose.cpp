/*
 * Fills, blends and sums per-bone local poses held in parallel arrays that share one index.
 * Layered blending starts from Reset or SetTo and then calls BlendTowards for each source. A
 * weighted sum instead takes an already sized pose through Clear, Accumulate for each source, and
 * Normalize.
 */
#include "engine/animation/AnimPose.h"

#include <glm/geometric.hpp>

namespace engine {

void AnimPose::Reset(size_t n)
{
    positions.assign(n, glm::vec3(0.0f));
    rotations.assign(n, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    scales.assign(n, glm::vec3(1.0f));
    written.assign(n, 0);
}

void AnimPose::SetTo(const AnimPose& rest)
{
    positions = rest.positions;
    rotations = rest.rotations;
    scales = rest.scales;
    written.assign(rest.size(), 0);
}

void AnimPose::BlendTowards(const AnimPose& other, float weight, bool onlyWritten)
{
    const size_t n = std::min(size(), other.size());
    weight = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t mask = onlyWritten ? other.written[i] : uint8_t(POSITION | ROTATION | SCALE);
        if (mask == 0)
            continue;
        if (mask & POSITION)
            positions[i] += (other.positions[i] - positions[i]) * weight;
        if (mask & ROTATION)
            rotations[i] = glm::slerp(rotations[i], other.rotations[i], weight);
        if (mask & SCALE)
            scales[i] += (other.scales[i] - scales[i]) * weight;
        written[i] |= other.written[i];
    }
}

void AnimPose::Clear()
{
    const size_t n = size();
    positions.assign(n, glm::vec3(0.0f));
    // Zero rather than identity, because an identity start would pull the summed rotation towards
    // no turn.
    rotations.assign(n, glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    scales.assign(n, glm::vec3(0.0f));
    written.assign(n, 0);
}

// Positions and scales are never divided by the total weight, so the weights added since Clear
// must sum to 1 for a true average.
void AnimPose::Accumulate(const AnimPose& other, float weight)
{
    const size_t n = std::min(size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        positions[i] += other.positions[i] * weight;
        glm::quat q = other.rotations[i];
        // Keep every contribution in the same hemisphere as the sum so far.
        if (glm::dot(rotations[i], q) < 0.0f)
            q = -q;
        rotations[i] += q * weight;
        scales[i] += other.scales[i] * weight;
        written[i] |= other.written[i];
    }
}

void AnimPose::Normalize()
{
    for (auto& q : rotations) {
        const float len = glm::length(q);
        // A bone that received no contribution still sums to zero and cannot be divided by its
        // length, so it becomes identity.
        q = len > 1e-8f ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
}

} // namespace engine
