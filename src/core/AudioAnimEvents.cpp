/*
 * Plays a list of sounds in two ways: Update walks the list against the clock time noted by Start,
 * while PlayEvent fires one entry on demand without moving that walk.
 */
#include "core/AudioAnimEvents.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void AudioAnimEvents::Start() { startTime = engine::Time::GameTime(); }

void AudioAnimEvents::PlayEvent(int index)
{
    // An animation's event names its index: a stale one is not trusted.
    if (index < 0 || static_cast<size_t>(index) >= events.size())
        return;
    if (engine::AudioSource* s = events[static_cast<size_t>(index)].source.Get())
        s->Play();
}

void AudioAnimEvents::Update()
{
    if (!useTimes || eventIndex >= events.size())
        return;
    // Entries wait their turn, so with times 2 and 1 nothing plays before 2, and the second entry
    // follows a frame after the first.
    AudioEventObject& e = events[eventIndex];
    if (engine::Time::GameTime() < startTime + e.timetoPlay)
        return;
    if (engine::AudioSource* s = e.source.Get())
        s->Play();
    if (engine::GameObject* go = e.associateObject.Get())
        go->SetActive(true);
    ++eventIndex;
}

} // namespace korvan

namespace korvan {
namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<AudioAnimEvents>("AudioAnimEvents"), true);
}
} // namespace korvan
