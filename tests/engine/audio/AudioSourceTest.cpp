/*
 * Drives AudioSource components on real game objects, with a NullAudioDevice installed as the
 * shared device. Setters and Play act on the source, and the result is read either from rendered
 * samples or from the source's time after Step, which runs frames and advances playback with them.
 * The shared device and the listener's static volume and pause outlive a test, so the fixture sets
 * them before each one and resets them after.
 */
#include "engine/EngineTestSupport.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/scene/Templates.h"

using namespace engine;

namespace {

AudioClipRef Constant(float value, float seconds)
{
    const int frames = static_cast<int>(seconds * AudioMixer::DEFAULT_SAMPLE_RATE);
    return AudioClip::Create("tone", 1, AudioMixer::DEFAULT_SAMPLE_RATE, std::vector<float>(static_cast<size_t>(frames), value));
}

class AudioSourceTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        AudioDevice::Use(std::make_unique<NullAudioDevice>());
        AudioListener::SetVolume(1.0f);
        AudioListener::SetPause(false);
    }
    void TearDown() override
    {
        // The base fixture is taken down while the null device is still installed; the device is
        // replaced only afterwards.
        EngineFixture::TearDown();
        AudioDevice::Use(nullptr);
        AudioListener::SetVolume(1.0f);
        AudioListener::SetPause(false);
    }
    // The cast is unchecked, so it holds only while the device installed by SetUp is the current
    // one.
    static NullAudioDevice& Device() { return static_cast<NullAudioDevice&>(AudioDevice::Current()); }

    AudioSource* MakeSource(const char* name = "Speaker")
    {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        // Turned off so that enabling the object does not start the clip by itself; tests start it
        // with Play.
        s->playOnAwake = false;
        return s;
    }
};

TEST_F(AudioSourceTest, PlaysOnlyWhileEnabledOnAnActiveObject)
{
    AudioSource* s = MakeSource();
    s->SetClip(Constant(0.5f, 1.0f));
    s->gameObject()->SetActive(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->gameObject()->SetActive(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(Device().Render(1)[0], 0.5f);
    s->gameObject()->SetActive(false); // deactivating stops it
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(Constant(0.5f, 0.1f));
    EXPECT_FALSE(s->isPlaying());

    // Play on awake starts the clip whenever the source becomes enabled.
    s->playOnAwake = true;
    s->gameObject()->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // One frame was rendered before the object was deactivated, so exactly 0 shows that the clip
    // began again and did not resume.
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_F(AudioSourceTest, TheFrameLoopAdvancesPlayback)
{
    AudioSource* s = MakeSource();
    s->SetClip(Constant(0.1f, 0.25f));
    s->Play();
    Step(6); // 0.1 s of real time
    EXPECT_NEAR(s->time(), 0.1f, 1e-3f);
    // 18 frames make 0.3 s, past the end of the 0.25 s clip.
    Step(12);
    EXPECT_FALSE(s->isPlaying());

    s->SetLoop(true);
    s->SetTime(0.2f);
    s->Play();
    Step(6);
    EXPECT_TRUE(s->isPlaying());
    // Starting at 0.2 s, 0.1 s more reaches 0.3 s, which wraps at 0.25 s to 0.05 s.
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f);
}

TEST_F(AudioSourceTest, ThreeDSourcesFollowTheirObjectAndTheListener)
{
    auto* ears = GameObject::Create("Ears")->AddComponent<AudioListener>();
    AudioSource* s = MakeSource();
    s->SetClip(Constant(0.5f, 1.0f));
    s->SetLoop(true);
    s->SetSpatialBlend(1.0f);
    s->SetMinDistance(1.0f);
    s->SetMaxDistance(100.0f);
    s->transform()->SetPosition({0, 0, 4});
    s->Play();
    auto out = Device().Render(1);
    // No frame runs between Play and Render, so Play itself has to hand the source's position to
    // the mixer: 0.5 × 1 / 4 = 0.125.
    EXPECT_FLOAT_EQ(out[0], 0.125f);

    // Moved after play: the next frame takes the new place.
    ears->transform()->SetPosition({0, 0, 2});
    Step();
    out = Device().Render(1);
    // The listener's move halves the distance to 2, which doubles the gain to 1 / 2.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_EQ(AudioListener::current(), ears);
}

TEST_F(AudioSourceTest, ListenerVolumeAndPauseActOnEverySource)
{
    AudioSource* s = MakeSource();
    s->SetClip(Constant(0.5f, 1.0f));
    s->Play();
    AudioListener::SetVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    // The listener's volume takes effect without a Step, unlike positions, which are picked up by
    // the next frame.
    EXPECT_FLOAT_EQ(Device().Render(1)[0], 0.25f);
    AudioListener::SetVolume(0.0f);
    EXPECT_FLOAT_EQ(Device().Render(1)[0], 0.0f);
    AudioListener::SetVolume(1.0f);

    const float before = s->time();
    AudioListener::SetPause(true);
    Step(10);
    // Compared exactly, since not even one sample may be consumed during the ten paused frames.
    EXPECT_FLOAT_EQ(s->time(), before);
    AudioListener::SetPause(false);
    Step(1);
    EXPECT_GT(s->time(), before);
}

TEST_F(AudioSourceTest, TemplatesSetUpSourcesAndCopiesPlayOnAwake)
{
    std::string error;
    GameObject* tpl = Templates::FromJson(nlohmann::ordered_json::parse(R"({"name": "Horn", "components": [
        {"type": "AudioSource", "fields": {"volume": 0.5, "pitch": 2, "loop": true, "spatialBlend": 1,
                                           "minDistance": 10, "maxDistance": 50,
                                           "outputAudioMixerGroup": "SFX", "playOnAwake": false}}]})"),
                                          "test", &error);
    // Stops the test here, as the template is used right below.
    ASSERT_TRUE(tpl) << error;
    auto* s = Instantiate(tpl)->GetComponent<AudioSource>();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s->pitch(), 2.0f);
    EXPECT_TRUE(s->loop());
    EXPECT_FLOAT_EQ(s->spatialBlend(), 1.0f);
    EXPECT_FLOAT_EQ(s->minDistance(), 10.0f);
    // The JSON gives the group by name, and that name must resolve to the same group that Named
    // returns.
    EXPECT_EQ(s->outputAudioMixerGroup(), AudioMixerGroup::Named("SFX"));
    EXPECT_FALSE(s->isPlaying());
}

} // namespace
