/*
 * Plays sounds through a fixed ring of audio sources, each on its own child object. Awake builds
 * the ring and publishes the instance; Play configures the slot at nextIndex and moves on; Update
 * keeps pitches in step with the time scale. Attached sources can be destroyed along with their
 * parent, so Play gets its source through SlotSource, which rebuilds a lost one.
 */
#include "core/AudioSourcePool.h"

#include "engine/scene/GameObject.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <string>

namespace korvan {

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<AudioSourcePool>("AudioSourcePool"), true);
} // namespace

AudioSourcePool* AudioSourcePool::instance = nullptr;

void AudioSourcePool::RegisterFields(engine::ComponentFields<AudioSourcePool>& f)
{
    f.Field("numSources", &AudioSourcePool::numSources).Field("mixerGroup", &AudioSourcePool::mixerGroup);
}

engine::AudioSource* AudioSourcePool::MakeSource(int index)
{
    auto* go = engine::GameObject::Create("Source_" + std::to_string(index), xForm);
    auto* source = go->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->SetOutputAudioMixerGroup(mixerGroup);
    source->SetSpatialBlend(1.0f);
    return source;
}

// The slot's source; a slot whose object went away with an object it was
// attached to gets a new one under the pool.
engine::AudioSource* AudioSourcePool::SlotSource(int index)
{
    auto& slot = sources[static_cast<size_t>(index)];
    engine::AudioSource* source = slot.source.Get();
    // The reference can still yield a source whose destruction is pending, so the component and
    // its object are both checked too.
    if (!source || source->IsDestroyPending() || source->gameObject()->IsDestroyPending()) {
        source = MakeSource(index);
        slot.source = engine::Ref<engine::AudioSource>(source);
        slot.important = false;
    }
    return source;
}

void AudioSourcePool::Awake()
{
    // Must be set before the loop below, since MakeSource parents each new object to it.
    xForm = transform();
    // At least one slot, as Play takes nextIndex modulo this number.
    numSources = std::max(1, numSources);
    sources.clear();
    sources.resize(static_cast<size_t>(numSources));
    for (int i = 0; i < numSources; ++i)
        sources[static_cast<size_t>(i)].source = engine::Ref<engine::AudioSource>(MakeSource(i));
    nextIndex = 0;
    instance = this;
}

void AudioSourcePool::Play(const engine::AudioClipRef& clip, float volume, float pitch, bool spatial3D, bool attach,
                           engine::Transform* parentSource, bool timeScale, bool important, float minDistance,
                           float maxDistance)
{
    if (sources.empty())
        return;
    // Wraps at the end: with 16 sources, index 15 is followed by 0.
    auto advance = [this] { nextIndex = (nextIndex + 1) % numSources; };
    AudioSourcePoolObject& slot = sources[static_cast<size_t>(nextIndex)];
    engine::AudioSource* source = SlotSource(nextIndex);
    // The flag is read after SlotSource, which clears it for a rebuilt source. The ring advances
    // even when the sound is dropped, so the next call tries another slot.
    if (source->isPlaying() && slot.important) {
        advance();
        return;
    }
    slot.important = important;
    engine::Transform* node = source->transform();
    // A slot left under an object that is now inactive could not sound:
    // it comes back under the pool first.
    if (!source->gameObject()->activeInHierarchy())
        node->SetParent(xForm, true);
    if (spatial3D) {
        source->SetSpatialBlend(1.0f);
        source->SetMinDistance(minDistance);
        source->SetMaxDistance(maxDistance);
        if (attach && parentSource) {
            node->SetParent(parentSource, false);
            node->SetLocalPosition(glm::vec3(0.0f));
        } else {
            node->SetParent(xForm, true);
            if (parentSource)
                node->SetPosition(parentSource->position());
        }
    } else {
        source->SetSpatialBlend(0.0f);
        source->SetMinDistance(15.0f);
        node->SetPosition(glm::vec3(0.0f));
    }
    source->SetClip(clip);
    source->SetVolume(volume);
    slot.timeScale = timeScale;
    slot.pitch = pitch;
    // A pitch of 1.2 at time scale 0.5 plays at 0.6. The unscaled pitch stays in the slot so that
    // Update can scale from it each frame without compounding.
    source->SetPitch(timeScale ? pitch * engine::Time::TimeScale() : pitch);
    source->Play();
    advance();
}

void AudioSourcePool::Update()
{
    const float scale = engine::Time::TimeScale();
    for (auto& slot : sources) {
        engine::AudioSource* source = slot.source.Get();
        // A lost source is only passed over here; it is rebuilt when its slot's turn comes in
        // Play.
        if (!source)
            continue;
        const bool playing = source->isPlaying();
        if (slot.timeScale && playing)
            source->SetPitch(slot.pitch * scale);
        else if (!playing)
            source->SetPitch(1.0f);
    }
}

void AudioSourcePool::OnDestroy()
{
    // Another pool may have taken over the instance in its Awake, and that one must stay
    // registered.
    if (instance == this)
        instance = nullptr;
}

} // namespace korvan
