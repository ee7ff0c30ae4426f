/*
 * Keeps a component's sound settings and mirrors them into one mixer voice, which the source owns
 * from constructor to destructor. Setters store a value and then send the complete set through
 * Push, while playback calls go straight to the mixer by voice id. Enabled sources sit in a list
 * shared through a single frame system, which refreshes the listener and the 3D positions after
 * late work and then advances the audio device. Awake has to run first, as it registers that
 * system and sends the initial settings.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// After each frame's late work: the listener's and the 3D sources' places go
// to the mixer, and the device advances by the frame's real time.
class AudioFrameSystem final : public EngineSystem {
public:
    // Non-owning pointers: OnEnable adds a source, and OnDisable, OnDestroy and the destructor
    // each remove it, so the frame pass never follows a dead one.
    std::vector<AudioSource*> sources;
    bool registered = false;

    void Ensure()
    {
        if (!registered) {
            Engine::AddSystem(this);
            registered = true;
        }
    }
    void OnLateUpdate() override
    {
        AudioMixer& mixer = AudioMixer::Shared();
        if (AudioListener* listener = AudioListener::current())
            mixer.SetListener(listener->transform()->position(), listener->transform()->right());
        else
            mixer.SetListener(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        // Flat sources are skipped here; Play and PlayOneShot still sync them, and one whose blend
        // rises above 0 is picked up on the next pass.
        for (AudioSource* s : sources)
            if (s->spatialBlend() > 0.0f)
                s->SyncPosition();
        // Comes last so that a device which mixes inside Update uses this frame's positions.
        AudioDevice::Current().Update(Time::UnscaledDeltaTime());
    }
    // Clearing the flag lets the next Awake register the system again.
    void OnShutdown() override { registered = false; }
};

AudioFrameSystem& System()
{
    static AudioFrameSystem system;
    return system;
}

// Needed before the clamps, because std::clamp passes NaN through unchanged.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Known by name to templates.
const bool registeredByName = (ComponentRegistry::Register<AudioSource>("AudioSource"), true);

} // namespace

AudioSource::AudioSource() { voice_ = AudioMixer::Shared().CreateVoice(); }

AudioSource::~AudioSource()
{
    std::erase(System().sources, this);
    AudioMixer::Shared().DestroyVoice(voice_);
}

void AudioSource::RegisterFields(ComponentFields<AudioSource>& f)
{
    // Fields bind to the members themselves, not to the setters and their limits, so Push has to
    // limit the values again: a volume_ of 3 reaches the mixer as 1.
    f.Field("clip", &AudioSource::clip_)
        .Field("volume", &AudioSource::volume_)
        .Field("pitch", &AudioSource::pitch_)
        .Field("loop", &AudioSource::loop_)
        .Field("mute", &AudioSource::mute_)
        .Field("spatialBlend", &AudioSource::spatialBlend_)
        .Field("minDistance", &AudioSource::minDistance_)
        .Field("maxDistance", &AudioSource::maxDistance_)
        .Field("outputAudioMixerGroup", &AudioSource::group_)
        .Field("playOnAwake", &AudioSource::playOnAwake);
    f.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop);
}

// Sends all settings at once, even when a single one changed. This does not interrupt playback
// unless the clip differs, since the mixer stops and rewinds a voice only for a new clip.
void AudioSource::Push()
{
    AudioMixer::VoiceSettings s;
    s.clip = clip_;
    s.volume = std::clamp(Finite(volume_, 0.0f), 0.0f, 1.0f);
    s.pitch = Finite(pitch_, 1.0f);
    s.loop = loop_;
    s.mute = mute_;
    s.spatialBlend = std::clamp(Finite(spatialBlend_, 0.0f), 0.0f, 1.0f);
    s.minDistance = std::max(0.0f, Finite(minDistance_, 1.0f));
    s.maxDistance = std::max(0.0f, Finite(maxDistance_, 500.0f));
    s.position = position_;
    s.group = group_;
    AudioMixer::Shared().Configure(voice_, s);
}

void AudioSource::SetClip(AudioClipRef clip)
{
    clip_ = std::move(clip);
    Push();
}

void AudioSource::SetVolume(float v)
{
    volume_ = std::clamp(Finite(v, 0.0f), 0.0f, 1.0f);
    Push();
}

void AudioSource::SetPitch(float p)
{
    pitch_ = Finite(p, 1.0f);
    Push();
}

void AudioSource::SetLoop(bool l)
{
    loop_ = l;
    Push();
}

void AudioSource::SetMute(bool m)
{
    mute_ = m;
    Push();
}

void AudioSource::SetSpatialBlend(float blend)
{
    spatialBlend_ = std::clamp(Finite(blend, 0.0f), 0.0f, 1.0f);
    Push();
}

void AudioSource::SetMinDistance(float d)
{
    minDistance_ = std::max(0.0f, Finite(d, 1.0f));
    Push();
}

void AudioSource::SetMaxDistance(float d)
{
    maxDistance_ = std::max(0.0f, Finite(d, 500.0f));
    Push();
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroupRef group)
{
    group_ = std::move(group);
    Push();
}

float AudioSource::time() const { return AudioMixer::Shared().GetTime(voice_); }

void AudioSource::SetTime(float seconds) { AudioMixer::Shared().SetTime(voice_, seconds); }

void AudioSource::Play()
{
    if (!isActiveAndEnabled())
        return;
    // The position goes first, so the sound does not start from where the object was at the last
    // sync.
    SyncPosition();
    AudioMixer::Shared().Play(voice_);
}

void AudioSource::Stop() { AudioMixer::Shared().Stop(voice_); }
void AudioSource::Pause() { AudioMixer::Shared().Pause(voice_, true); }
void AudioSource::UnPause() { AudioMixer::Shared().Pause(voice_, false); }
bool AudioSource::isPlaying() const { return AudioMixer::Shared().IsPlaying(voice_); }

void AudioSource::PlayOneShot(AudioClipRef clip, float volumeScale)
{
    if (!isActiveAndEnabled())
        return;
    SyncPosition();
    AudioMixer::Shared().PlayOneShot(voice_, std::move(clip), Finite(volumeScale, 1.0f));
}

// Pushes only when the object has moved, which spares still sources the mixer's lock each frame.
// The stored position starts at the origin, the same as the voice's default.
void AudioSource::SyncPosition()
{
    const glm::vec3 p = transform()->position();
    if (p != position_) {
        position_ = p;
        Push();
    }
}

void AudioSource::Awake()
{
    System().Ensure();
    Push();
}

void AudioSource::OnEnable()
{
    // The search keeps a source from being listed twice and synced twice per frame.
    auto& all = System().sources;
    if (std::find(all.begin(), all.end(), this) == all.end())
        all.push_back(this);
    if (playOnAwake && clip_)
        Play();
}

void AudioSource::OnDisable()
{
    // Leaves the list before stopping; Stop also ends one-shots and rewinds, so enabling again
    // does not resume the old sound.
    std::erase(System().sources, this);
    Stop();
}

void AudioSource::OnDestroy()
{
    std::erase(System().sources, this);
    Stop();
}

} // namespace engine
