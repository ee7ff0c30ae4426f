/*
 * Opens an SDL output stream and feeds it from the mixer. Open starts the audio subsystem, opens
 * the device, records the resulting format and only then unpauses it. From there SDL calls
 * Callback on its own thread until the destructor closes the device.
 */
#include "engine/audio/SdlAudioDevice.h"

#include "engine/audio/AudioMixer.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(AudioMixer& mixer, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(mixer));
    SDL_AudioSpec want{};
    want.freq = AudioMixer::DEFAULT_SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::CHANNELS;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        if (error)
            *error = SDL_GetError();
        // device_ is still 0 here, so the destructor will not undo the init; this call balances
        // it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->device_ = id;
    device->sampleRate_ = have.freq;
    // Only the rate may differ from what was asked: SDL converts the rest.
    device->channels_ = want.channels;
    device->float32_ = want.format == AUDIO_F32SYS;
    mixer.SetSampleRate(have.freq);
    // SDL opens devices paused, so the callback cannot run before the fields and the mixer's rate
    // are set.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice()
{
    if (device_ != 0) {
        // Closing ends the callbacks while tap_ still exists, as members are destroyed after this
        // body.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::SetTap(Tap tap)
{
    // The lock holds off the callback, so it never calls a half-replaced tap.
    SDL_LockAudioDevice(device_);
    tap_ = std::move(tap);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length)
{
    auto* device = static_cast<SdlAudioDevice*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    // length is in bytes: 8192 bytes make 1024 stereo frames of two 4-byte floats.
    const int frames = length / static_cast<int>(sizeof(float) * AudioMixer::CHANNELS);
    device->mixer_.Mix(out, frames);
    // Summed voices can exceed full scale; limiting before the tap lets it see what SDL gets.
    for (int i = 0; i < frames * AudioMixer::CHANNELS; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (device->tap_)
        device->tap_(out, frames);
}

} // namespace engine
