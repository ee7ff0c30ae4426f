#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Spins its object about its own axes, in degrees per second of game time
// (or of real time with useUnscaledTime).
class Rotator : public engine::Component {
public:
    bool useUnscaledTime = false;
    float xRotationSpeed = 0.0f;
    float yRotationSpeed = 0.0f;
    float zRotationSpeed = 0.0f;

    static void RegisterFields(engine::ComponentFields<Rotator>& f)
    {
        f.Field("useUnscaledTime", &Rotator::useUnscaledTime);
        f.Field("xRotationSpeed", &Rotator::xRotationSpeed);
        f.Field("yRotationSpeed", &Rotator::yRotationSpeed);
        f.Field("zRotationSpeed", &Rotator::zRotationSpeed);
    }

    void Update() override;
};

} // namespace korvan
