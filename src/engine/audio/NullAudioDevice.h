#pragma once

#include "engine/audio/AudioDevice.h"

#include <vector>

namespace engine {

class AudioMixer;

// A device that mixes into nothing: on every frame update it runs the mixer
// for the frame's real time, so play positions advance, non-looping sounds
// end and isPlaying turns false as with a real device. Render runs the mixer
// by a given number of frames and hands back what it mixed (tests).
class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(AudioMixer& mixer, int sampleRate = 44100);
    NullAudioDevice();

    const char* Name() const override { return "null"; }
    bool IsAudible() const override { return false; }
    int SampleRate() const override { return sampleRate_; }
    void Update(double realDeltaSeconds) override;

    // Mixes frames stereo frames and returns them interleaved.
    std::vector<float> Render(int frames);

private:
    static constexpr int CHUNK_FRAMES = 1024;

    AudioMixer& mixer_;
    int sampleRate_;
    double pendingFrames_ = 0.0;
    std::vector<float> scratch_;
};

} // namespace engine
