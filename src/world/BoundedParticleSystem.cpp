/*
 * Wraps particle positions into an axis-aligned box around the node, once a frame in LateUpdate.
 * It compares them with the node's world position, so they must be in world space too.
 */
#include "world/BoundedParticleSystem.h"

#include <cmath>

#include "engine/scene/Transform.h"

namespace korvan {

namespace {

float WrapInto(float v, float length)
{
    // The floor also brings negatives back in: for length 10, -1 becomes 9 and 23 becomes 3. An
    // axis without size collapses to 0.
    return length > 0.0f ? v - std::floor(v / length) * length : 0.0f;
}

} // namespace

void BoundedParticleSystem::Awake()
{
    if (!pSystem)
        pSystem = GetComponent<engine::ParticleSystem>();
    const size_t most = pSystem ? static_cast<size_t>(std::max(0, pSystem->main.maxParticles)) : 0;
    if (particles.size() < most)
        particles.assign(most, engine::ParticleSystem::Particle{});
}

void BoundedParticleSystem::Wrap()
{
    if (!pSystem)
        return;
    const int n = pSystem->GetParticles(std::span<engine::ParticleSystem::Particle>(particles));
    const glm::vec3 s = pSystem->shape.scale;
    // The box is centred on the node, so its lowest corner lies half a size back.
    const glm::vec3 o = transform()->position() - s * 0.5f;
    for (int i = 0; i < n; ++i) {
        glm::vec3& p = particles[static_cast<size_t>(i)].position;
        p = o + glm::vec3(WrapInto(p.x - o.x, s.x), WrapInto(p.y - o.y, s.y), WrapInto(p.z - o.z, s.z));
    }
    pSystem->SetParticles(std::span<const engine::ParticleSystem::Particle>(particles.data(), static_cast<size_t>(n)));
}

} // namespace korvan
