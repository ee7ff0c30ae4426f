/*
 * Looks up the object's audio source in Awake, then in Start sets its play position before
 * playing; without a source, Start does nothing.
 */
#include "core/AudioSourceStartTime.h"

#include "engine/audio/AudioSource.h"

namespace korvan {

void AudioSourceStartTime::Awake() { source = GetComponent<engine::AudioSource>(); }

void AudioSourceStartTime::Start()
{
    if (!source)
        return;
    source->SetTime(startTime);
    source->Play();
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<AudioSourceStartTime>("AudioSourceStartTime"), true);
}
} // namespace korvan
