#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {

// The software mixer behind every audio source: voices (one per source, each
// with its clip and any one-shots played over it) resampled by pitch, scaled
// by volume, group and listener volume, attenuated and panned by distance
// for their 3D part, and summed into interleaved stereo float frames.
//
// The main thread configures voices; the audio device's thread calls Mix.
// One lock guards all state, and every call takes it briefly.
class AudioMixer {
public:
    static constexpr int CHANNELS = 2;
    static constexpr int DEFAULT_SAMPLE_RATE = 44100;

    // The 3D roll-off: full volume up to the minimum distance, then falling
    // as minimum distance / distance until the maximum distance. The law's
    // start is held at no less than this, so a minimum distance of 0 fades
    // from the source outwards instead of silencing it at any distance.
    static constexpr float MIN_ROLLOFF_DISTANCE = 1.0f;

    using VoiceId = int;
    static constexpr VoiceId NO_VOICE = -1;

    struct VoiceSettings {
        AudioClipRef clip;
        float volume = 1.0f;       // held within 0..1
        float pitch = 1.0f;        // playback rate; 0 or less is silent and holds the position
        bool loop = false;
        bool mute = false;
        float spatialBlend = 0.0f; // 0 = 2D, 1 = fully 3D
        float minDistance = 1.0f;  // full volume up to here (at least MIN_ROLLOFF_DISTANCE)
        float maxDistance = 500.0f; // attenuation stops growing beyond here
        glm::vec3 position{0.0f};
        AudioMixerGroupRef group;
    };

    // The process-wide mixer that the audio devices play.
    static AudioMixer& Shared();

    explicit AudioMixer(int sampleRate = DEFAULT_SAMPLE_RATE);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int sampleRate() const;
    void SetSampleRate(int rate);

    VoiceId CreateVoice();
    void DestroyVoice(VoiceId voice);

    // A new clip stops the voice and rewinds it; other settings apply at once.
    void Configure(VoiceId voice, const VoiceSettings& settings);
    // Starts the clip: from the position last set since the last start, else
    // from the beginning (a playing voice starts over). Nothing without a clip.
    void Play(VoiceId voice);
    // Stops the clip and every one-shot, and rewinds.
    void Stop(VoiceId voice);
    void Pause(VoiceId voice, bool paused);
    // The clip or a one-shot sounds (paused voices do not count).
    bool IsPlaying(VoiceId voice) const;
    bool IsPaused(VoiceId voice) const;
    // Play position of the clip in seconds.
    float GetTime(VoiceId voice) const;
    // Moves the play position at once (held within the clip, or wrapped into
    // it when it loops); the next Play starts there too.
    void SetTime(VoiceId voice, float seconds);
    // Plays a clip once over whatever the voice plays, with its volume
    // scaled by volumeScale and the voice's other settings.
    void PlayOneShot(VoiceId voice, AudioClipRef clip, float volumeScale = 1.0f);

    void SetListener(const glm::vec3& position, const glm::vec3& right);
    float masterVolume() const;
    void SetMasterVolume(float volume);
    bool paused() const;
    // While paused every voice holds its position and the output is silent.
    void SetPaused(bool paused);

    // Overwrites out with frames stereo frames.
    void Mix(float* out, int frames);

    int PlayingVoices() const;

private:
    struct Playhead {
        AudioClipRef clip;
        double position = 0.0; // frames of the clip
        float volumeScale = 1.0f;
    };
    struct Voice {
        bool used = false;
        VoiceSettings settings;
        bool playing = false;
        bool paused = false;
        bool seekPending = false; // SetTime since the last Play
        double seekPosition = 0.0;
        double position = 0.0;
        std::vector<Playhead> oneShots;
    };

    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    // Adds one playhead into out; false once a non-looping clip has ended.
    bool Render(const AudioClip& clip, double& position, bool loop, double step, float gainL, float gainR, float* out,
                int frames);

    mutable std::mutex mutex_;
    int sampleRate_;
    std::vector<Voice> voices_;
    std::vector<VoiceId> freeVoices_;
    glm::vec3 listenerPosition_{0.0f};
    glm::vec3 listenerRight_{1.0f, 0.0f, 0.0f};
    float masterVolume_ = 1.0f;
    bool paused_ = false;
};

} // namespace engine
