#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Turns its object by `rotation` degrees per second of game time about its
// local axes, optionally from a random start angle.
class RotateEffect : public engine::Component {
public:
    float variance = 0.0f;
    glm::vec3 rotation{0.0f};
    bool randomStart = false;

    static void RegisterFields(engine::ComponentFields<RotateEffect>& f)
    {
        f.Field("variance", &RotateEffect::variance);
        f.Field("rotation", &RotateEffect::rotation);
        f.Field("randomStart", &RotateEffect::randomStart);
    }

    void Awake() override;
    void Update() override;
};

} // namespace korvan
