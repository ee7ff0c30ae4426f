/*
 * Answers a break by creating the named particle effect at the piece's place, overriding its
 * colour, size, shape and burst count, and then playing it. Without an effect manager or an effect
 * name the piece does nothing.
 */
#include "world/DestructiblePart.h"

#include <algorithm>

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Transform.h"
#include "world/FXManager.h"

namespace korvan {

glm::vec3 DestructiblePart::scale() const { return transform()->lossyScale(); }

void DestructiblePart::Destruct(const glm::vec3& force)
{
    if (!FXManager::instance || fx.empty())
        return;
    engine::ParticleSystem* ps =
        FXManager::instance->CreateFX(fx, transform()->position(), transform()->rotation(), force, false);
    if (!ps)
        return;
    ps->main.startColor = tint;
    ps->main.startSize = engine::MinMaxValue(particleSize);
    const glm::vec3 s = scale();
    if (shape == Shape::Cube) {
        ps->shape.shapeType = engine::ParticleSystemShapeType::BoxShell;
        ps->shape.scale = s;
    } else {
        ps->shape.shapeType = engine::ParticleSystemShapeType::Sphere;
        // Half the largest axis: a world scale of (1, 2, 4) gives a radius of 2.
        ps->shape.radius = 0.5f * std::max({s.x, s.y, s.z});
    }
    // An effect without bursts gets one, so that index 0 below exists.
    if (ps->emission.bursts.empty())
        ps->emission.bursts.emplace_back();
    // Equal minimum and maximum make the particle count exact instead of random.
    ps->emission.bursts[0].minCount = emissionCount;
    ps->emission.bursts[0].maxCount = emissionCount;
    // Played last so that the burst uses the settings made above.
    ps->Play();
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<DestructiblePart>("DestructiblePart"), true);
}

} // namespace korvan
