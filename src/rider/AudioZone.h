#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
} // namespace engine

namespace korvan {

class TriggerZone;

// Ambience that swells while its trigger volume is occupied: the audio
// source on its object loops its clip, its volume rising toward full at 5
// per second while the trigger zone on the same object holds anything and
// fading toward silence at 1 per second while it is empty.
class AudioZone : public engine::Component {
public:
    static constexpr float FADE_IN_RATE = 5.0f;
    static constexpr float FADE_OUT_RATE = 1.0f;

    engine::AudioSource* audioSource = nullptr;
    TriggerZone* trigger = nullptr;

    // The source takes the clip and, for a clip, starts it at volume 0; no
    // clip leaves the source silent (the volume keeps following the zone).
    void SetClip(std::shared_ptr<const engine::AudioClip> clip);

    void Awake() override;
    void Update() override;
};

} // namespace korvan
