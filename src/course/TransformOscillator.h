#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Swings its object's position, rotation (in turns) or scale on a sine
// wave: value = offset + axes × sin((time × speed + phase) × π) × magnitude / 2,
// set absolutely after each frame's updates on the driven axes only.
class TransformOscillator : public engine::Component {
public:
    enum class TransformOscillation : int32_t { Position = 0, Rotation = 1, Scale = 2 };

    TransformOscillation target = TransformOscillation::Position;
    bool x = false;
    bool y = false;
    bool z = false;
    bool local = false;
    bool scaledTime = true;
    float magnitude = 1.0f;
    float speed = 1.0f;
    float phase = 0.0f;
    bool randomPhase = false;
    glm::vec3 offset{0.0f};

    static void RegisterFields(engine::ComponentFields<TransformOscillator>& f)
    {
        f.Field("target", &TransformOscillator::target);
        f.Field("x", &TransformOscillator::x);
        f.Field("y", &TransformOscillator::y);
        f.Field("z", &TransformOscillator::z);
        f.Field("local", &TransformOscillator::local);
        f.Field("scaledTime", &TransformOscillator::scaledTime);
        f.Field("magnitude", &TransformOscillator::magnitude);
        f.Field("speed", &TransformOscillator::speed);
        f.Field("phase", &TransformOscillator::phase);
        f.Field("randomPhase", &TransformOscillator::randomPhase);
        f.Field("offset", &TransformOscillator::offset);
    }

    glm::vec3 direction() const { return {x ? 1.0f : 0.0f, y ? 1.0f : 0.0f, z ? 1.0f : 0.0f}; }
    float time() const;
    // The value at a time (what LateUpdate applies).
    glm::vec3 ValueAt(float t) const;

    void Start() override;
    void LateUpdate() override;

private:
    float startRealTime_ = 0.0f;
};

} // namespace korvan
