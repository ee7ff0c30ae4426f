/*
 * Checks the path from the mixer to SDL's audio callback, the probe that decides whether sound
 * output is likely, and the fallback when it is not. The dummy driver stands in for hardware: a
 * tap copies one block from the callback, and the test thread waits for it under a mutex. Probe
 * tests point every path at a temporary folder, so the real machine's sound setup does not matter.
 * Small scope objects restore the environment, the log sink and the disk even when an ASSERT
 * leaves a test early.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutputProbe.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioOutputProbe;
using engine::SdlAudioDevice;

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts back what was there.
class ScopedEnvironment {
public:
    // A null value unsets the variable for the scope. Only the pointer to the name is kept, so it
    // must outlive the object; string literals do.
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        // Copied before the change, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    // Empty means the variable was not set at all, which is different from set to an empty string.
    std::optional<std::string> old_;
};

// The log lines written while it lives.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture()
    {
        // The sink holds this object's address, so the destructor must remove it before the object
        // goes.
        engine::Log::SetSink([this](engine::Log::Level, std::string_view m) { lines.emplace_back(m); });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
};

// A probe of a machine that is an empty temporary folder.
struct EmptyMachine {
    fs::path root;
    AudioOutputProbe probe;
    EmptyMachine()
    {
        // The process id and test name keep test processes running side by side out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("korvan-audio-probe-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        probe.runtimeDir = root / "run";
        probe.procAsound = root / "proc-asound";
        probe.devSnd = root / "dev-snd";
        probe.devDsp = root / "dev-dsp";
    }
    ~EmptyMachine()
    {
        std::error_code ec;
        // The error_code overload does not report a failed removal by throwing, which would end
        // the program from a destructor.
        fs::remove_all(root, ec);
    }
    void Write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the probe looks.
        std::ofstream(path) << text;
    }
};

TEST(SdlAudioDeviceTest, MixedSamplesReachTheDummyDriversCallbackAsStereoFloats)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    AudioMixer mixer;
    // Two looping 2D voices whose sum (1.2) goes past full scale: the device
    // sees the clamped sum on both channels of every frame.
    for (float value : {0.6f, 0.6f}) {
        const auto voice = mixer.CreateVoice();
        AudioMixer::VoiceSettings s;
        s.clip = AudioClip::Create("constant", 1, AudioMixer::DEFAULT_SAMPLE_RATE, std::vector<float>(4410, value));
        s.loop = true;
        mixer.Configure(voice, s);
        mixer.Play(voice);
    }
    std::string error;
    auto device = SdlAudioDevice::Open(mixer, &error);
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->Channels(), AudioMixer::CHANNELS);
    EXPECT_TRUE(device->SamplesAreFloat32());
    EXPECT_GT(device->SampleRate(), 0);
    // Opening the device may settle on another rate than the mixer began with. The mixer has to
    // take it over, or clips would play at the wrong speed.
    EXPECT_EQ(mixer.sampleRate(), device->SampleRate());

    std::mutex mutex;
    std::condition_variable seen;
    std::vector<float> buffer;
    // Keeps only the first non-empty block and copies it, as the samples belong to the callback.
    // Later calls leave the buffer alone.
    device->SetTap([&](const float* samples, int frames) {
        std::lock_guard lock(mutex);
        if (buffer.empty() && frames > 0) {
            buffer.assign(samples, samples + static_cast<size_t>(frames) * AudioMixer::CHANNELS);
            seen.notify_one();
        }
    });
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a callback that came before the wait began; the time limit
        // keeps a silent driver from hanging the test.
        ASSERT_TRUE(seen.wait_for(lock, std::chrono::seconds(10), [&] { return !buffer.empty(); }))
            << "the dummy driver never called back";
    }
    device->SetTap(nullptr);
    ASSERT_GT(buffer.size(), 0u);
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 1.0f) << "sample " << i;
    // Closed explicitly while everything the tap used still exists; at the end of the scope the
    // buffer and mutex would be destroyed before the device.
    device.reset();
}

TEST(SdlAudioDeviceTest, TheProbeFindsServersCardsAndNodes)
{
    {
        // One machine collects all the signs that must not count, so they have to fail together as
        // well as alone.
        EmptyMachine m;
        EXPECT_FALSE(m.probe.OutputLikely()) << "nothing at all";
        m.Write(m.probe.procAsound / "cards", "--- no soundcards ---\n");
        EXPECT_FALSE(m.probe.OutputLikely()) << "the kernel lists no card";
        fs::create_directories(m.probe.devSnd);
        m.Write(m.probe.devSnd / "timer", "");
        EXPECT_FALSE(m.probe.OutputLikely()) << "a sound folder without a playback node";
    }
    const struct {
        const char* what;
        void (*make)(EmptyMachine&);
    } cases[] = {
        {"a chosen driver", [](EmptyMachine& m) { m.probe.audioDriver = "dummy"; }},
        {"a server address", [](EmptyMachine& m) { m.probe.pulseServer = "tcp:localhost"; }},
        {"a PulseAudio socket", [](EmptyMachine& m) { m.Write(m.probe.runtimeDir / "pulse" / "native", ""); }},
        {"a PipeWire socket", [](EmptyMachine& m) { m.Write(m.probe.runtimeDir / "pipewire-0", ""); }},
        {"a listed card",
         [](EmptyMachine& m) { m.Write(m.probe.procAsound / "cards", " 0 [PCH            ]: HDA-Intel\n"); }},
        {"a playback node", [](EmptyMachine& m) { m.Write(m.probe.devSnd / "pcmC0D0p", ""); }},
        {"an OSS node", [](EmptyMachine& m) { m.Write(m.probe.devDsp, ""); }},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case, so the one sign just made must be enough by itself. Plain
        // files stand in for sockets and device nodes.
        EmptyMachine m;
        c.make(m);
        EXPECT_TRUE(m.probe.OutputLikely()) << c.what;
    }
}

TEST(SdlAudioDeviceTest, AMachineWithoutSoundFallsBackQuietlyWithOneLine)
{
    EmptyMachine m;
    LogCapture log;
    ::testing::internal::CaptureStderr();
    auto& device = engine::AudioDevice::Start(false, m.probe);
    const std::string chatter = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(device.Name(), "null");
    EXPECT_EQ(chatter, "") << "the sound library was asked";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("null device"), std::string::npos) << log.lines[0];

    // With a driver chosen the SDL device is opened.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
    // The variable is read by SDL and the field by the probe, which was filled in by hand here, so
    // both have to be set.
    m.probe.audioDriver = "dummy";
    EXPECT_STREQ(engine::AudioDevice::Start(false, m.probe).Name(), "sdl");
    // Still the one line from the fallback: opening the SDL device logged nothing.
    EXPECT_EQ(log.lines.size(), 1u);
    engine::AudioDevice::Use(nullptr);
}

} // namespace
