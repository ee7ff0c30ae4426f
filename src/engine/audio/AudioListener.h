#pragma once

#include "engine/scene/Component.h"

namespace engine {

// The ears of the scene: 3D sounds are heard from the object of the most
// recently enabled listener (the origin when there is none). The global
// volume and pause act on every source, with or without a listener.
class AudioListener : public Component {
public:
    // Global volume 0..1 (1 at start).
    static float volume();
    static void SetVolume(float volume);
    // While paused every source holds its place and nothing is heard.
    static bool pause();
    static void SetPause(bool paused);

    // The listener 3D sounds are heard from, or nullptr.
    static AudioListener* current();

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
