#pragma once

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/base/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "world/IDestructiblePart.h"

namespace korvan {

// One piece of a destructible: a burst of its particle effect shaped like
// the piece (a box shell or a sphere of its world scale), in its tint.
class DestructiblePart : public engine::Component, public IDestructiblePart {
public:
    enum class Shape : int32_t { Cube = 0, Sphere = 1 };

    std::string fx;
    engine::Color tint = engine::Color::White();
    int32_t emissionCount = 0;
    float particleSize = 0.5f;
    Shape shape = Shape::Cube;

    static void RegisterFields(engine::ComponentFields<DestructiblePart>& f)
    {
        f.Field("fx", &DestructiblePart::fx);
        f.Field("tint", &DestructiblePart::tint);
        f.Field("emissionCount", &DestructiblePart::emissionCount);
        f.Field("particleSize", &DestructiblePart::particleSize);
        f.Field("shape", &DestructiblePart::shape);
    }

    glm::vec3 scale() const;
    void Destruct(const glm::vec3& force) override;
};

} // namespace korvan
