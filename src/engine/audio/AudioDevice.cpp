#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"

#include <mutex>

namespace engine {

namespace {
std::mutex deviceMutex;
std::unique_ptr<AudioDevice> current;
} // namespace

AudioDevice& AudioDevice::Start(bool headless)
{
    std::lock_guard lock(deviceMutex);
    current.reset();
    if (!headless)
        current = SdlAudioDevice::Open(AudioMixer::Shared());
    if (!current)
        current = std::make_unique<NullAudioDevice>(AudioMixer::Shared());
    return *current;
}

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
    current.reset();
}

} // namespace engine
