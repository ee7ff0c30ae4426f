#pragma once

#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

namespace korvan {

// Keeps an emitter's particles inside a box that travels with its node (the
// emitter's shape box): a particle leaving on one side comes back on the
// other, so ambient particles seem to fill the space round a moving node.
class BoundedParticleSystem : public engine::Component {
public:
    engine::ParticleSystem* pSystem = nullptr;
    std::vector<engine::ParticleSystem::Particle> particles;

    // One wrap of every live particle into the box.
    void Wrap();

    void Awake() override;
    void LateUpdate() override { Wrap(); }
};

} // namespace korvan
