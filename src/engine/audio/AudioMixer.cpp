/*
 * Mixes any number of voices into an interleaved stereo float buffer, resampling each clip to the
 * output rate. Callers create a voice, configure it and start it by id; Mix then walks the voices,
 * works out left and right gains from volume, group, distance and pan, and lets Render add the
 * samples. Public methods lock one mutex, and Mix holds it for the whole voice loop, so settings
 * cannot change halfway through a block.
 */
#include "engine/audio/AudioMixer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
} // namespace

AudioMixer& AudioMixer::Shared()
{
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::AudioMixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : DEFAULT_SAMPLE_RATE) {}

int AudioMixer::sampleRate() const
{
    std::lock_guard lock(mutex_);
    return sampleRate_;
}

void AudioMixer::SetSampleRate(int rate)
{
    std::lock_guard lock(mutex_);
    if (rate > 0)
        sampleRate_ = rate;
}

// Takes no lock, so the caller must already hold mutex_ and must not keep the pointer after
// releasing it. Negative, out-of-range and freed ids give nullptr, which the callers treat as
// nothing to do.
AudioMixer::Voice* AudioMixer::Find(VoiceId voice)
{
    if (voice < 0 || static_cast<size_t>(voice) >= voices_.size() || !voices_[static_cast<size_t>(voice)].used)
        return nullptr;
    return &voices_[static_cast<size_t>(voice)];
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId voice) const
{
    return const_cast<AudioMixer*>(this)->Find(voice);
}

AudioMixer::VoiceId AudioMixer::CreateVoice()
{
    std::lock_guard lock(mutex_);
    VoiceId id;
    if (!freeVoices_.empty()) {
        // Freed ids are handed out again, latest first, so an id must not be used after
        // DestroyVoice: it may belong to a new voice.
        id = freeVoices_.back();
        freeVoices_.pop_back();
    } else {
        id = static_cast<VoiceId>(voices_.size());
        voices_.emplace_back();
    }
    voices_[static_cast<size_t>(id)] = Voice{};
    voices_[static_cast<size_t>(id)].used = true;
    return id;
}

void AudioMixer::DestroyVoice(VoiceId voice)
{
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) {
        *v = Voice{};
        freeVoices_.push_back(voice);
    }
}

void AudioMixer::Configure(VoiceId voice, const VoiceSettings& settings)
{
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v)
        return;
    // Compared before the settings are overwritten. A new clip stops and rewinds the voice, while
    // changes to volume, pitch or position leave the playhead alone. Running one-shots carry on
    // either way.
    if (v->settings.clip != settings.clip) {
        v->playing = false;
        v->paused = false;
        v->seekPending = false;
        v->position = 0.0;
    }
    v->settings = settings;
    v->settings.volume = Clamp01(settings.volume);
    v->settings.spatialBlend = Clamp01(settings.spatialBlend);
    v->settings.minDistance = std::max(0.0f, settings.minDistance);
    // Uses the already clamped minimum, so the range is never inverted: a minimum of 5 with a
    // maximum of 2 gives 5 and 5.
    v->settings.maxDistance = std::max(v->settings.minDistance, settings.maxDistance);
}

void AudioMixer::Play(VoiceId voice)
{
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v || !v->settings.clip || v->settings.clip->samples() == 0)
        return;
    // A seek made by SetTime is used once; a Play with no seek pending starts from the beginning.
    v->position = v->seekPending ? v->seekPosition : 0.0;
    v->seekPending = false;
    v->playing = true;
    v->paused = false;
}

void AudioMixer::Stop(VoiceId voice)
{
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) {
        v->playing = false;
        v->paused = false;
        v->seekPending = false;
        v->position = 0.0;
        v->oneShots.clear();
    }
}

void AudioMixer::Pause(VoiceId voice, bool paused)
{
    std::lock_guard lock(mutex_);
    // An idle voice cannot be paused, so pausing it does not hold back a later one-shot.
    if (Voice* v = Find(voice))
        v->paused = paused && (v->playing || !v->oneShots.empty());
}

bool AudioMixer::IsPlaying(VoiceId voice) const
{
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    return v && !v->paused && (v->playing || !v->oneShots.empty());
}

bool AudioMixer::IsPaused(VoiceId voice) const
{
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    return v && v->paused;
}

float AudioMixer::GetTime(VoiceId voice) const
{
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    if (!v || !v->settings.clip)
        return 0.0f;
    // Positions count frames of the clip, not of the output: frame 22050 of a 44100 Hz clip is 0.5
    // seconds.
    return static_cast<float>(v->position / v->settings.clip->frequency());
}

void AudioMixer::SetTime(VoiceId voice, float seconds)
{
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v || !v->settings.clip)
        return;
    const auto& clip = *v->settings.clip;
    double frame = std::isfinite(seconds) ? static_cast<double>(seconds) * clip.frequency() : 0.0;
    const double length = static_cast<double>(clip.samples());
    if (v->settings.loop && length > 0.0 && frame >= length)
        frame = std::fmod(frame, length); // a position past the end of a loop lands inside it
    const double last = static_cast<double>(std::max<int64_t>(0, clip.samples() - 1));
    // Stops at the last real frame. In a clip of 1000 frames, frame 2500 becomes 999, or 500 when
    // looping; negative times become 0.
    v->position = std::clamp(frame, 0.0, last);
    // Moving position makes a playing voice jump at once; the stored copy is for the next Play,
    // which would otherwise reset to 0.
    v->seekPosition = v->position;
    v->seekPending = true;
}

void AudioMixer::PlayOneShot(VoiceId voice, AudioClipRef clip, float volumeScale)
{
    std::lock_guard lock(mutex_);
    Voice* v = Find(voice);
    if (!v || !clip || clip->samples() == 0)
        return;
    // One-shots overlap instead of replacing each other, each with its own position. The scale has
    // no upper limit.
    v->oneShots.push_back(Playhead{std::move(clip), 0.0, std::max(0.0f, volumeScale)});
}

void AudioMixer::SetListener(const glm::vec3& position, const glm::vec3& right)
{
    std::lock_guard lock(mutex_);
    listenerPosition_ = position;
    const float len = glm::length(right);
    // A zero-length vector cannot be normalised, so the x axis stands in.
    listenerRight_ = len > 1e-6f ? right / len : glm::vec3(1.0f, 0.0f, 0.0f);
}

float AudioMixer::masterVolume() const
{
    std::lock_guard lock(mutex_);
    return masterVolume_;
}

void AudioMixer::SetMasterVolume(float volume)
{
    std::lock_guard lock(mutex_);
    masterVolume_ = Clamp01(volume);
}

bool AudioMixer::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

void AudioMixer::SetPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

// Muted voices count too, and so do all unpaused ones while the whole mixer is paused.
int AudioMixer::PlayingVoices() const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& v : voices_)
        if (v.used && !v.paused && (v.playing || !v.oneShots.empty()))
            ++n;
    return n;
}

// Adds frames to out and moves position, measured in clip frames, by step for each output frame.
// Returns false once a clip that does not loop has run out.
bool AudioMixer::Render(const AudioClip& clip, double& position, bool loop, double step, float gainL, float gainR,
                        float* out, int frames)
{
    const int64_t length = clip.samples();
    if (length <= 0)
        return false;
    const int channels = clip.channels();
    const float* data = clip.data().data();
    // A silent voice skips the sample work but still advances, so it is in the right place when it
    // is heard again.
    const bool silent = gainL == 0.0f && gainR == 0.0f;
    for (int i = 0; i < frames; ++i) {
        if (position >= static_cast<double>(length)) {
            if (!loop)
                return false;
            // fmod handles a step that jumps past more than one whole loop of a short clip.
            position = std::fmod(position, static_cast<double>(length));
        }
        if (!silent) {
            const int64_t i0 = static_cast<int64_t>(position);
            const float frac = static_cast<float>(position - static_cast<double>(i0));
            int64_t i1 = i0 + 1;
            // At the last frame a loop blends towards frame 0 to hide the seam; otherwise the
            // frame blends with itself, which avoids reading past the data.
            if (i1 >= length)
                i1 = loop ? 0 : length - 1;
            const float* a = data + i0 * channels;
            const float* b = data + i1 * channels;
            // Linear interpolation: position 10.25 takes three quarters of frame 10 and one
            // quarter of frame 11.
            const float left = a[0] + (b[0] - a[0]) * frac;
            const float right = channels == 2 ? a[1] + (b[1] - a[1]) * frac : left;
            out[2 * i] += left * gainL;
            out[2 * i + 1] += right * gainR;
        }
        position += step;
    }
    // Repeats the end test after the last step, so a clip that ends exactly with the block is
    // reported finished now and not one Mix later.
    if (position >= static_cast<double>(length)) {
        if (!loop)
            return false;
        position = std::fmod(position, static_cast<double>(length));
    }
    return true;
}

void AudioMixer::Mix(float* out, int frames)
{
    if (!out || frames <= 0)
        return;
    // Cleared first because Render only adds, and because a paused mixer must still deliver
    // silence.
    std::fill(out, out + static_cast<size_t>(frames) * CHANNELS, 0.0f);
    std::lock_guard lock(mutex_);
    if (paused_)
        return;
    for (auto& v : voices_) {
        if (!v.used || v.paused || (!v.playing && v.oneShots.empty()))
            continue;
        const VoiceSettings& s = v.settings;
        if (s.pitch <= 0.0f)
            continue; // held in place, silent

        // Distance attenuation and pan of the 3D part.
        float attenuation = 1.0f;
        float pan = 0.0f;
        if (s.spatialBlend > 0.0f) {
            const glm::vec3 offset = s.position - listenerPosition_;
            const float distance = glm::length(offset);
            const float start = std::max(s.minDistance, MIN_ROLLOFF_DISTANCE);
            // Gain falls as start / distance: with start 1, distance 4 gives 0.25. Past the
            // maximum it stays at that level and does not reach zero. The inner max keeps the
            // clamp bounds in order when start exceeds maxDistance.
            attenuation = start / std::clamp(distance, start, std::max(start, s.maxDistance));
            // A source at the listener has no direction, so its pan stays centred.
            if (distance > 1e-6f)
                pan = glm::dot(offset / distance, listenerRight_);
        }
        float gain = s.mute ? 0.0f : s.volume * masterVolume_;
        if (s.group)
            gain *= s.group->Gain();
        // Blends between the flat and the attenuated level: attenuation 0.25 at blend 0.5 gives
        // 0.625.
        gain *= 1.0f + (attenuation - 1.0f) * s.spatialBlend;
        pan *= s.spatialBlend;
        // Panning only lowers the far side. A pan of 0.3 to the right leaves the right at full
        // gain and the left at 0.7.
        const float gainL = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
        const float gainR = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);

        if (v.playing && s.clip) {
            // Clip frames per output frame: a 22050 Hz clip in a 44100 Hz mix at pitch 1 steps by
            // 0.5. The cast prevents integer division.
            const double step = static_cast<double>(s.clip->frequency()) / sampleRate_ * s.pitch;
            if (!Render(*s.clip, v.position, s.loop, step, gainL, gainR, out, frames)) {
                v.playing = false;
                v.position = 0.0;
            }
        }
        // One-shots share the voice's pitch and gains and never loop. erase returns the next
        // entry, so the iterator advances only when a sound is kept.
        for (auto it = v.oneShots.begin(); it != v.oneShots.end();) {
            const double step = static_cast<double>(it->clip->frequency()) / sampleRate_ * s.pitch;
            if (Render(*it->clip, it->position, false, step, gainL * it->volumeScale, gainR * it->volumeScale, out,
                       frames))
                ++it;
            else
                it = v.oneShots.erase(it);
        }
    }
}

} // namespace engine
