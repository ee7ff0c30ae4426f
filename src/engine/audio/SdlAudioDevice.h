#pragma once

#include "engine/audio/AudioDevice.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioMixer;

// The sound card through SDL2: a stereo float stream whose callback, on
// SDL's audio thread, runs the mixer.
class SdlAudioDevice : public AudioDevice {
public:
    // An open device, or nullptr (reason in *error) when SDL audio is
    // unavailable.
    static std::unique_ptr<SdlAudioDevice> Open(AudioMixer& mixer, std::string* error = nullptr);
    ~SdlAudioDevice() override;

    const char* Name() const override { return "sdl"; }
    bool IsAudible() const override { return true; }
    int SampleRate() const override { return sampleRate_; }

private:
    SdlAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}
    static void Callback(void* self, uint8_t* stream, int length);

    AudioMixer& mixer_;
    uint32_t device_ = 0;
    int sampleRate_ = 0;
};

} // namespace engine
