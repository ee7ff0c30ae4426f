#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Bobs its node up and down (or pulses its scale) on a sine wave:
// v = sin((t × speed + phase) × π) × height / 2, in real time by default.
class OscillatingMover : public engine::Component {
public:
    float phase = 0.0f;
    float speed = 1.0f;
    float height = 1.0f;
    glm::vec3 posOffset{0.0f};
    bool applyToScale = false;
    bool useLocalSpace = false;
    bool randomPhase = false;
    bool useUnscaledTime = true;

    static void RegisterFields(engine::ComponentFields<OscillatingMover>& f)
    {
        f.Field("phase", &OscillatingMover::phase);
        f.Field("speed", &OscillatingMover::speed);
        f.Field("height", &OscillatingMover::height);
        f.Field("posOffset", &OscillatingMover::posOffset);
        f.Field("applyToScale", &OscillatingMover::applyToScale);
        f.Field("useLocalSpace", &OscillatingMover::useLocalSpace);
        f.Field("randomPhase", &OscillatingMover::randomPhase);
        f.Field("useUnscaledTime", &OscillatingMover::useUnscaledTime);
    }

    // Places the node for time t.
    void Apply(float t);

    void Start() override;
    void LateUpdate() override;

private:
    float startTime_ = 0.0f;
};

} // namespace korvan
