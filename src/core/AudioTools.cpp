/*
 * Guards playback calls so that a null channel or an empty clip leaves the source untouched.
 */
#include "core/AudioTools.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"

namespace korvan {

void AudioTools::Loop(engine::AudioSource* channel, const engine::AudioClipRef& clip, bool play)
{
    if (!channel || !clip)
        return;
    channel->SetClip(clip);
    channel->SetLoop(true);
    // Without play, the clip and loop flag are set but playback is not started here.
    if (play)
        channel->Play();
}

void AudioTools::Play(engine::AudioSource* channel, const engine::AudioClipRef& clip)
{
    if (channel && clip)
        channel->PlayOneShot(clip);
}

void AudioTools::Play(engine::AudioSource* channel, const std::vector<engine::AudioClipRef>& clips)
{
    if (!channel || clips.empty())
        return;
    const int k = engine::Random::Range(0, static_cast<int>(clips.size()));
    // The drawn entry may itself be empty; the single-clip overload then plays nothing.
    Play(channel, clips[static_cast<size_t>(k)]);
}

} // namespace korvan
