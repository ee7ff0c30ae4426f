#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class AudioSource;
}

namespace korvan {

// Starts its own audio source at a set play position when it first starts
// (so that copies of a looping sound do not play in step).
class AudioSourceStartTime : public engine::Component {
public:
    float startTime = 0.0f;
    engine::AudioSource* source = nullptr;

    static void RegisterFields(engine::ComponentFields<AudioSourceStartTime>& f)
    {
        f.Field("startTime", &AudioSourceStartTime::startTime);
    }

    void Awake() override;
    void Start() override;
};

} // namespace korvan
