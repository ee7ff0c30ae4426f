#pragma once

#include "engine/scene/Component.h"

namespace engine {
class AudioSource;
}

namespace korvan {

// Keeps the pitch of the audio source on its object in step with the game
// time scale.
class TimeScalePitch : public engine::Component {
public:
    float startPitch = 1.0f;
    engine::AudioSource* source = nullptr;

    void Awake() override;
    void Update() override;
};

} // namespace korvan
