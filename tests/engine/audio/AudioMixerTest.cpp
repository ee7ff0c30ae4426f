/*
 * Checks how AudioMixer turns voices into samples, by pulling its output through a
 * NullAudioDevice. A test configures voices, starts them with Play, then moves playback on either
 * with Render, which takes frames and returns interleaved stereo samples, or with Update, which
 * takes seconds. Clips are constants or ramps, so the expected samples can be worked out by hand.
 * The mixer and device belong to the fixture, so voices never carry over between tests. The last
 * test uses the process-wide AudioDevice instead.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/NullAudioDevice.h"

#include <gtest/gtest.h>

using engine::AudioClip;
using engine::AudioClipRef;
using engine::AudioMixer;
using engine::NullAudioDevice;

namespace {

constexpr int RATE = 44100;

AudioClipRef Constant(float value, int frames, int rate = RATE)
{
    return AudioClip::Create("constant", 1, rate, std::vector<float>(static_cast<size_t>(frames), value));
}

AudioClipRef Ramp(int frames, int rate)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(i) / 100.0f;
    return AudioClip::Create("ramp", 1, rate, std::move(s));
}

class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixer mixer{RATE};
    // Built on the mixer, so it has to stay declared after it: members are constructed in order
    // and destroyed in reverse.
    NullAudioDevice device{mixer, RATE};

    // Sets up a voice but does not start it; the caller still has to call Play. Settings not
    // passed here keep their defaults.
    AudioMixer::VoiceId Voice(AudioClipRef clip, float volume = 1.0f, float pitch = 1.0f, bool loop = false)
    {
        auto id = mixer.CreateVoice();
        AudioMixer::VoiceSettings s;
        s.clip = std::move(clip);
        s.volume = volume;
        s.pitch = pitch;
        s.loop = loop;
        mixer.Configure(id, s);
        return id;
    }
};

TEST_F(AudioMixerTest, SumsSourcesScaledByTheirVolume)
{
    auto a = Voice(Constant(0.25f, 1000));
    auto b = Voice(Constant(0.5f, 1000), 0.5f);
    mixer.Play(a);
    mixer.Play(b);
    auto out = device.Render(8);
    // Covers both channels of all 8 frames, as the mono clips go equally to left and right: 0.25 ×
    // 1 + 0.5 × 0.5 = 0.5.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], 0.25f + 0.25f) << i;

    mixer.SetMasterVolume(0.5f);
    out = device.Render(1);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
}

TEST_F(AudioMixerTest, PitchResamplesTheClip)
{
    // A 22050 Hz ramp played into 44100 Hz: half a source frame per output
    // frame, linearly interpolated; pitch 2 walks it frame by frame.
    auto slow = Voice(Ramp(100, RATE / 2));
    mixer.Play(slow);
    auto out = device.Render(4);
    // Even indices are the left channel of output frames 0 to 3. Frame 3 reads source position
    // 1.5, between 0.01 and 0.02, hence 0.015.
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.005f);
    EXPECT_FLOAT_EQ(out[4], 0.01f);
    EXPECT_FLOAT_EQ(out[6], 0.015f);
    // Voices are summed, so this one must be silent before the next ramp is measured.
    mixer.Stop(slow);

    auto fast = Voice(Ramp(100, RATE / 2), 1.0f, 2.0f);
    mixer.Play(fast);
    out = device.Render(3);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.01f);
    EXPECT_FLOAT_EQ(out[4], 0.02f);
    // 100 source frames at one per output frame: 97 more frames end it.
    device.Render(96);
    // 3 + 96 = 99 frames are used up, which leaves the last source frame still to play. One more
    // reaches 100 and ends the voice.
    EXPECT_TRUE(mixer.IsPlaying(fast));
    device.Render(1);
    EXPECT_FALSE(mixer.IsPlaying(fast));
}

TEST_F(AudioMixerTest, ZeroPitchHoldsThePositionSilently)
{
    // The clip is a constant 0.5, so a voice that kept repeating its held sample would be heard
    // here; silence has to come from the zero pitch.
    auto v = Voice(Constant(0.5f, 1000), 1.0f, 0.0f);
    mixer.Play(v);
    auto out = device.Render(10);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(v));
    EXPECT_FLOAT_EQ(mixer.GetTime(v), 0.0f);
}

TEST_F(AudioMixerTest, ClipsEndOrLoopAndTheNullDeviceAdvancesWithRealTime)
{
    auto once = Voice(Constant(0.1f, RATE / 2));            // half a second
    auto looped = Voice(Constant(0.1f, RATE / 2), 1, 1, true);
    mixer.Play(once);
    mixer.Play(looped);
    device.Update(0.25);
    EXPECT_NEAR(mixer.GetTime(once), 0.25f, 1e-4f);
    EXPECT_TRUE(mixer.IsPlaying(once));
    // 0.25 + 0.3 = 0.55 s passes the end of the half-second clips. The plain voice stops and its
    // time goes back to 0, while the looped one carries the excess over to 0.05 s.
    device.Update(0.3);
    EXPECT_FALSE(mixer.IsPlaying(once));
    EXPECT_FLOAT_EQ(mixer.GetTime(once), 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(looped));
    EXPECT_NEAR(mixer.GetTime(looped), 0.05f, 1e-4f);
}

TEST_F(AudioMixerTest, PlayStartsFromASetPositionOrRestarts)
{
    auto v = Voice(Constant(0.1f, RATE * 2));
    // Set on a stopped voice, the position is where the next Play begins. That Play uses it up, so
    // the second Play below starts from 0 and not from 1.5 again.
    mixer.SetTime(v, 1.5f);
    mixer.Play(v);
    EXPECT_NEAR(mixer.GetTime(v), 1.5f, 1e-4f);
    device.Update(0.1);
    mixer.Play(v); // playing: starts over
    EXPECT_FLOAT_EQ(mixer.GetTime(v), 0.0f);
    mixer.SetTime(v, 1.0f); // moves at once, and a restart keeps it
    EXPECT_NEAR(mixer.GetTime(v), 1.0f, 1e-4f);
    mixer.Play(v);
    EXPECT_NEAR(mixer.GetTime(v), 1.0f, 1e-4f);
    mixer.SetTime(v, 99.0f); // held within the clip
    EXPECT_LE(mixer.GetTime(v), 2.0f);
    auto looped = Voice(Constant(0.1f, RATE * 2), 1, 1, true);
    // The clip lasts 2 s, so 5 s wraps twice and lands on 1 s.
    mixer.SetTime(looped, 5.0f); // wrapped into a loop
    EXPECT_NEAR(mixer.GetTime(looped), 1.0f, 1e-4f);

    // A new clip stops and rewinds.
    AudioMixer::VoiceSettings s;
    s.clip = Constant(0.1f, 100);
    mixer.Configure(v, s);
    EXPECT_FALSE(mixer.IsPlaying(v));
    EXPECT_FLOAT_EQ(mixer.GetTime(v), 0.0f);
}

TEST_F(AudioMixerTest, OneShotsPlayOverTheClipAndStopWithIt)
{
    auto v = Voice(Constant(0.25f, 1000), 0.5f);
    mixer.Play(v);
    mixer.PlayOneShot(v, Constant(0.5f, 10), 0.5f);
    auto out = device.Render(1);
    // The one-shot is scaled by its own 0.5 and by the voice's volume as well: 0.125 from the clip
    // plus 0.125 from the one-shot.
    EXPECT_FLOAT_EQ(out[0], 0.25f * 0.5f + 0.5f * 0.5f * 0.5f);
    mixer.Stop(v);
    EXPECT_FALSE(mixer.IsPlaying(v));

    // A one-shot alone keeps the voice playing until it ends.
    mixer.PlayOneShot(v, Constant(0.5f, 10));
    EXPECT_TRUE(mixer.IsPlaying(v));
    device.Render(10);
    EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(AudioMixerTest, PauseHoldsPositionsAndSilences)
{
    auto v = Voice(Constant(0.5f, RATE));
    mixer.Play(v);
    device.Update(0.1);
    mixer.SetPaused(true);
    auto out = device.Render(100);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // The 100 frames rendered while paused last about 0.0023 s, well over the tolerance, so a
    // position that had crept on would fail here.
    EXPECT_NEAR(mixer.GetTime(v), 0.1f, 1e-4f);
    mixer.SetPaused(false);

    // Pausing a single voice differs from pausing the mixer: the voice reports itself as paused
    // and not playing, and resumes from the held position.
    mixer.Pause(v, true);
    EXPECT_FALSE(mixer.IsPlaying(v));
    EXPECT_TRUE(mixer.IsPaused(v));
    device.Update(0.1);
    EXPECT_NEAR(mixer.GetTime(v), 0.1f, 1e-4f);
    mixer.Pause(v, false);
    EXPECT_TRUE(mixer.IsPlaying(v));
}

TEST_F(AudioMixerTest, GroupsScaleAndMuteTheirSources)
{
    auto group = std::make_shared<engine::AudioMixerGroup>("SFX");
    auto v = mixer.CreateVoice();
    AudioMixer::VoiceSettings s;
    s.clip = Constant(0.5f, 1000);
    s.group = group;
    mixer.Configure(v, s);
    mixer.Play(v);
    // Changed after Configure and Play, yet the next render follows it: the mixer reads the
    // group's state as it mixes and needs no new Configure.
    group->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(device.Render(1)[0], 0.25f);
    group->SetMute(true);
    EXPECT_FLOAT_EQ(device.Render(1)[0], 0.0f);
}

TEST_F(AudioMixerTest, ThreeDSoundsFadeWithDistanceAndPan)
{
    // The second vector is the listener's right: a source placed along it is heard only in the
    // right channel.
    mixer.SetListener({0, 0, 0}, {1, 0, 0});
    auto v = mixer.CreateVoice();
    AudioMixer::VoiceSettings s;
    s.clip = Constant(0.5f, 1000);
    s.spatialBlend = 1.0f;
    s.minDistance = 2.0f;
    s.maxDistance = 50.0f;
    s.position = {0, 0, 4}; // straight ahead, twice the minimum distance
    mixer.Configure(v, s);
    mixer.Play(v);
    auto out = device.Render(1);
    // The gain is minimum over distance, 2 / 4 = 0.5, and a centred source gets it in full on both
    // channels.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);

    s.position = {1, 0, 0}; // to the right, inside the minimum distance
    // Configuring again with the same clip keeps the voice playing; only a changed clip stops and
    // rewinds it.
    mixer.Configure(v, s);
    out = device.Render(1);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);

    s.spatialBlend = 0.0f; // 2D ignores placement
    mixer.Configure(v, s);
    out = device.Render(1);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
}

TEST_F(AudioMixerTest, AZeroMinimumDistanceFadesFromTheSourceInsteadOfSilencing)
{
    mixer.SetListener({0, 0, 0}, {1, 0, 0});
    auto v = mixer.CreateVoice();
    AudioMixer::VoiceSettings s;
    s.clip = Constant(0.5f, 1000);
    s.spatialBlend = 1.0f;
    s.minDistance = 0.0f;
    mixer.Configure(v, s);
    mixer.Play(v);
    // With a minimum of 0 the roll-off starts at distance 1: up to there the gain is 1, at 4 it is
    // 1 / 4, and at 100 it is held at 1 / 50 = 0.02.
    const struct {
        float maxDistance;
        float distance;
        float gain;
    } cases[] = {
        {50.0f, 0.0f, 1.0f},  {50.0f, 0.5f, 1.0f},   {50.0f, 1.0f, 1.0f},
        {50.0f, 4.0f, 0.25f}, {50.0f, 100.0f, 0.02f}, // held beyond the maximum distance
        {0.0f, 10.0f, 1.0f},  // a maximum below the law's start: no roll-off at all
    };
    for (const auto& c : cases) {
        s.maxDistance = c.maxDistance;
        s.position = {0, 0, c.distance};
        mixer.Configure(v, s);
        auto out = device.Render(1);
        EXPECT_NEAR(out[0], 0.5f * c.gain, 1e-6f) << c.distance << " of " << c.maxDistance;
        EXPECT_NEAR(out[1], 0.5f * c.gain, 1e-6f) << c.distance << " of " << c.maxDistance;
    }
}

TEST_F(AudioMixerTest, DestroyedVoicesAreIgnored)
{
    auto v = Voice(Constant(0.5f, 100));
    mixer.Play(v);
    mixer.DestroyVoice(v);
    EXPECT_FALSE(mixer.IsPlaying(v));
    // The id is stale by now. Play must not revive the voice, and destroying it twice must do no
    // harm.
    mixer.Play(v);
    mixer.DestroyVoice(v);
    EXPECT_FLOAT_EQ(device.Render(1)[0], 0.0f);
    EXPECT_EQ(mixer.PlayingVoices(), 0);
}

TEST(AudioDeviceTest, HeadlessRunsMixIntoNothing)
{
    auto& device = engine::AudioDevice::Start(true);
    EXPECT_STREQ(device.Name(), "null");
    EXPECT_FALSE(device.IsAudible());
    EXPECT_EQ(device.SampleRate(), AudioMixer::DEFAULT_SAMPLE_RATE);
    engine::AudioDevice::Shutdown();
    // Current still returns a usable device after Shutdown, so callers need no check for a missing
    // one.
    EXPECT_STREQ(engine::AudioDevice::Current().Name(), "null") << "a null device when none was started";
    engine::AudioDevice::Use(nullptr);
}

} // namespace
