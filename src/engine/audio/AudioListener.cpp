/*
 * Tracks enabled listeners in a list ordered by when they were enabled, with the newest at the
 * back as the current one. Global volume and pause are stored in the shared mixer, so they work
 * without any listener.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioMixer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<AudioListener*>& Listeners()
{
    static std::vector<AudioListener*> listeners;
    return listeners;
}
// Known by name to templates.
const bool registeredByName = (ComponentRegistry::Register<AudioListener>("AudioListener"), true);
} // namespace

float AudioListener::volume() { return AudioMixer::Shared().masterVolume(); }
void AudioListener::SetVolume(float v) { AudioMixer::Shared().SetMasterVolume(v); }
bool AudioListener::pause() { return AudioMixer::Shared().paused(); }
void AudioListener::SetPause(bool paused) { AudioMixer::Shared().SetPaused(paused); }

AudioListener* AudioListener::current()
{
    auto& all = Listeners();
    return all.empty() ? nullptr : all.back();
}

void AudioListener::OnEnable()
{
    auto& all = Listeners();
    // Removing first keeps one entry per listener and moves a re-enabled one to the back.
    std::erase(all, this);
    all.push_back(this);
}

// If this was the current listener, the one enabled before it takes over.
void AudioListener::OnDisable() { std::erase(Listeners(), this); }

} // namespace engine
