#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace engine {
class Transform;
}

namespace korvan {

// One slot of the source ring (kept with the ring it belongs to).
struct AudioSourcePoolObject {
    bool timeScale = true; // pitch follows the game time scale while playing
    float pitch = 1.0f;    // pitch before time scaling
    bool important = false;
    engine::Ref<engine::AudioSource> source;
};

// The ring of audio sources every table sound plays through: each sound
// takes the next slot, cutting off what it played unless that is a playing
// important sound (then the new sound is dropped). Every frame a playing
// slot's pitch follows the game time scale. Scene singleton.
class AudioSourcePool : public engine::Component {
public:
    static constexpr int DEFAULT_SOURCES = 16;

    static AudioSourcePool* instance;

    static void RegisterFields(engine::ComponentFields<AudioSourcePool>& f);

    int numSources = DEFAULT_SOURCES;
    engine::AudioMixerGroupRef mixerGroup;
    std::vector<AudioSourcePoolObject> sources;
    int nextIndex = 0;
    engine::Transform* xForm = nullptr;

    // 3D sounds are placed at parentSource (or follow it when attach);
    // 2D sounds play at the origin.
    void Play(const engine::AudioClipRef& clip, float volume, float pitch, bool spatial3D, bool attach,
              engine::Transform* parentSource, bool timeScale, bool important, float minDistance, float maxDistance);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::AudioSource* MakeSource(int index);
    engine::AudioSource* SlotSource(int index);
};

} // namespace korvan
