#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {
class AudioSource;
}

namespace korvan {

// Small helpers over audio sources; a missing source or clip plays nothing.
struct AudioTools {
    // Loops the clip on the source (restarting it when `play`).
    static void Loop(engine::AudioSource* channel, const engine::AudioClipRef& clip, bool play);
    // The clip once, over whatever the source plays.
    static void Play(engine::AudioSource* channel, const engine::AudioClipRef& clip);
    // One of the clips, drawn at random, once.
    static void Play(engine::AudioSource* channel, const std::vector<engine::AudioClipRef>& clips);
};

} // namespace korvan
