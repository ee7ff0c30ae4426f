#pragma once

#include <memory>

namespace engine {

class AudioMixer;
class AudioOutputProbe;

// The output that plays the shared mixer: the SDL device on a machine with
// sound, or the null device that mixes into nothing (headless runs, tests).
// One device is current; it is chosen once at start.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    virtual const char* Name() const = 0;
    // True for a device that produces sound.
    virtual bool IsAudible() const = 0;
    virtual int SampleRate() const = 0;
    // Called once per frame on the main thread with the real frame time;
    // a device without its own audio thread advances the mixer here.
    virtual void Update(double realDeltaSeconds) { (void)realDeltaSeconds; }

    // Opens the device for this run: the null device when headless, when
    // the machine shows no sound output (SDL is then not asked, so the sound
    // library prints nothing), or when the SDL device cannot open; either
    // fallback logs one line. Replaces (and closes) any current device.
    static AudioDevice& Start(bool headless);
    // The same with the machine described by the probe.
    static AudioDevice& Start(bool headless, const AudioOutputProbe& probe);
    // The current device; a null device when none was started.
    static AudioDevice& Current();
    // Makes the given device current (tests); null restores a null device.
    static void Use(std::unique_ptr<AudioDevice> device);
    // Closes the current device.
    static void Shutdown();
};

} // namespace engine
