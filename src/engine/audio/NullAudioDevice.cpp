/*
 * Drives the mixer from elapsed time instead of a sound card. Update turns seconds into whole
 * frames and discards the mixed result, while Render returns it and leaves Update's carried
 * fraction alone.
 */
#include "engine/audio/NullAudioDevice.h"

#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

NullAudioDevice::NullAudioDevice(AudioMixer& mixer, int sampleRate)
    : mixer_(mixer), sampleRate_(sampleRate > 0 ? sampleRate : AudioMixer::DEFAULT_SAMPLE_RATE)
{
    mixer_.SetSampleRate(sampleRate_);
}

NullAudioDevice::NullAudioDevice() : NullAudioDevice(AudioMixer::Shared()) {}

void NullAudioDevice::Update(double realDeltaSeconds)
{
    if (!(realDeltaSeconds > 0.0) || !std::isfinite(realDeltaSeconds))
        return;
    // A long stall (a debugger, a hitch) is not worth mixing in full.
    pendingFrames_ += std::min(realDeltaSeconds, 1.0) * sampleRate_;
    // The fraction stays for the next update, so no time is lost: 1/144 s at 44100 Hz is 306.25
    // frames, giving 306 now and 0.25 carried.
    int frames = static_cast<int>(pendingFrames_);
    pendingFrames_ -= frames;
    scratch_.resize(static_cast<size_t>(CHUNK_FRAMES) * AudioMixer::CHANNELS);
    while (frames > 0) {
        const int n = std::min(frames, CHUNK_FRAMES);
        mixer_.Mix(scratch_.data(), n);
        frames -= n;
    }
}

std::vector<float> NullAudioDevice::Render(int frames)
{
    std::vector<float> out(static_cast<size_t>(std::max(0, frames)) * AudioMixer::CHANNELS);
    if (frames > 0)
        mixer_.Mix(out.data(), frames);
    return out;
}

} // namespace engine
