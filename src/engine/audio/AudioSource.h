#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// A sound emitter on a game object: a clip with volume, pitch, looping, a
// 2D/3D blend with its roll-off distances, a settable play position, one-
// shots over the clip, and an output group. It plays only while it is
// enabled on an active object: Play is ignored otherwise, and disabling it
// stops it; when it becomes enabled with playOnAwake set it plays its clip.
// Its 3D position follows its object (taken each frame after late work).
// Main thread only; the mixer plays it on the audio thread.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    static void RegisterFields(ComponentFields<AudioSource>& f);

    const AudioClipRef& clip() const { return clip_; }
    // A different clip stops the source and rewinds it.
    void SetClip(AudioClipRef clip);
    float volume() const { return volume_; }
    // Held within 0..1.
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    // 0 plays it flat (2D), 1 places it fully in the world (3D).
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);
    float minDistance() const { return minDistance_; }
    void SetMinDistance(float distance);
    float maxDistance() const { return maxDistance_; }
    void SetMaxDistance(float distance);
    const AudioMixerGroupRef& outputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(AudioMixerGroupRef group);
    bool playOnAwake = true;

    // Play position of the clip in seconds; setting it while stopped makes
    // the next Play start there.
    float time() const;
    void SetTime(float seconds);

    // From the position set since the last start, else from the beginning
    // (a playing source starts over). Ignored while not enabled on an active
    // object.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // The clip or a one-shot is sounding (not paused).
    bool isPlaying() const;
    // Plays a clip once over whatever the source plays, with the source's
    // settings and its volume scaled; ignored while not enabled on an active object.
    void PlayOneShot(AudioClipRef clip, float volumeScale = 1.0f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Pushes the object's world position to the mixer (done for every
    // source each frame).
    void SyncPosition();

private:
    void Push();

    AudioClipRef clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    AudioMixerGroupRef group_;
    glm::vec3 position_{0.0f};
    AudioMixer::VoiceId voice_ = AudioMixer::NO_VOICE;
};

} // namespace engine
