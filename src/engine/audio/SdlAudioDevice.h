#pragma once

#include "engine/audio/AudioDevice.h"

#include <cstdint>
#include <functional>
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
    // The stream as the device took it: interleaved 32-bit floats in the
    // machine's byte order, this many channels per frame.
    int Channels() const { return channels_; }
    bool SamplesAreFloat32() const { return float32_; }

    // Sees every buffer handed to SDL, as it leaves the callback (on SDL's
    // audio thread): frames of Channels() samples. Empty to stop.
    using Tap = std::function<void(const float* samples, int frames)>;
    void SetTap(Tap tap);

private:
    SdlAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}
    static void Callback(void* self, uint8_t* stream, int length);

    AudioMixer& mixer_;
    uint32_t device_ = 0;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool float32_ = false;
    Tap tap_;
};

} // namespace engine
