#pragma once

namespace korvan {

class AudioManager;

// The sound of a scene that plays: the packaged audio manager (music,
// ambience, the sound table and its source ring) put into the Home scene
// and the game scene as they are built, with the ears that follow the
// camera, and the hooks that give the manager the theme's run music and
// the pickups their collection sounds.
struct SceneAudio {
    static constexpr const char* TEMPLATE = "Korvan/Base/Audio/AudioManager";
    static constexpr const char* LISTENER = "AudioListener";

    // Adds the manager and the listener to the scene being built (the
    // manager notes on waking whether that scene is Home); nullptr, with
    // the reason logged, when the template cannot be read.
    static AudioManager* Create();
    // The theme's run music and the pickup sounds (set again on every
    // Create: tests clear hooks between them).
    static void InstallHooks();
};

} // namespace korvan
