/*
 * Owns the one current output device and picks between SDL and the null device. Every path that
 * creates a device here connects it to the shared mixer, and a mutex guards each swap.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutputProbe.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/base/Log.h"

#include <mutex>
#include <string>

namespace engine {

namespace {
std::mutex deviceMutex;
std::unique_ptr<AudioDevice> current;
} // namespace

AudioDevice& AudioDevice::Start(bool headless)
{
    return Start(headless, AudioOutputProbe::FromSystem());
}

AudioDevice& AudioDevice::Start(bool headless, const AudioOutputProbe& probe)
{
    std::lock_guard lock(deviceMutex);
    // The old device closes before a new one opens, so the two never pull from the shared mixer
    // together.
    current.reset();
    if (!headless) {
        if (!probe.OutputLikely()) {
            Log::Warning("audio: no sound device found; sound plays on the null device");
        } else {
            std::string error;
            current = SdlAudioDevice::Open(AudioMixer::Shared(), &error);
            if (!current)
                Log::Warning("audio: the sound device did not open (" + error + "); sound plays on the null device");
        }
    }
    // Catches all three cases: headless, no likely output, and a failed open.
    if (!current)
        current = std::make_unique<NullAudioDevice>(AudioMixer::Shared());
    return *current;
}

// The reference lasts only until Start, Use or Shutdown replaces the device.
AudioDevice& AudioDevice::Current()
{
    std::lock_guard lock(deviceMutex);
    if (!current)
        current = std::make_unique<NullAudioDevice>(AudioMixer::Shared());
    return *current;
}

void AudioDevice::Use(std::unique_ptr<AudioDevice> device)
{
    std::lock_guard lock(deviceMutex);
    current = std::move(device);
    if (!current)
        current = std::make_unique<NullAudioDevice>(AudioMixer::Shared());
}

void AudioDevice::Shutdown()
{
    std::lock_guard lock(deviceMutex);
    // A later call to Current creates a null device again.
    current.reset();
}

} // namespace engine
