/*
 * Starts a looping clip silently and lets each Update move its volume toward full or silence,
 * depending on whether the trigger is occupied. A missing trigger counts as empty.
 */
#include "rider/AudioZone.h"

#include "course/TriggerZone.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void AudioZone::Awake()
{
    audioSource = GetComponent<engine::AudioSource>();
    trigger = GetComponent<TriggerZone>();
}

void AudioZone::SetClip(std::shared_ptr<const engine::AudioClip> clip)
{
    if (!audioSource)
        return;
    const bool play = static_cast<bool>(clip);
    audioSource->SetClip(std::move(clip));
    if (!play)
        return;
    audioSource->SetLoop(true);
    // Silence is set before playing so the loop does not start at the old volume.
    audioSource->SetVolume(0.0f);
    audioSource->Play();
}

void AudioZone::Update()
{
    if (!audioSource)
        return;
    const bool occupied = trigger && trigger->isOccupied();
    const float dt = engine::Time::DeltaTime();
    // The rate times the step is the share of the remaining gap: at 0.02 seconds a tenth when
    // occupied, a fiftieth when empty.
    audioSource->SetVolume(engine::Mathf::Lerp(audioSource->volume(), occupied ? 1.0f : 0.0f,
                                               (occupied ? FADE_IN_RATE : FADE_OUT_RATE) * dt));
}

} // namespace korvan
