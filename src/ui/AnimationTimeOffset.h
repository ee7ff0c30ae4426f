#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
}

namespace korvan {

// Starts its animator's state at a random (or a set) normalised time, so
// that copies of one animation do not move in step.
class AnimationTimeOffset : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AnimationTimeOffset>& f);

    bool randomTime = true;
    float playbackSpeed = 1.0f;
    int layerIndex = 0;
    float time = 0.0f;
    std::string stateName;

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    void PlayFromOffset();
    engine::Ref<engine::Animator> animator_;
};

} // namespace korvan
