#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Whether this machine may have a sound output, looked up without opening
// one: a sound server's socket or address, a sound card listed by the
// kernel, a sound device node, or an audio driver chosen by the user for
// SDL. Opening the sound device on a machine with none makes the sound
// library print its own errors to the terminal; asking here first lets the
// game take the null device quietly.
class AudioOutputProbe {
public:
    // SDL_AUDIODRIVER: a driver the user asked for is always tried.
    std::string audioDriver;
    // PULSE_SERVER: an explicit sound server address.
    std::string pulseServer;
    // XDG_RUNTIME_DIR: where the PulseAudio and PipeWire sockets live.
    std::filesystem::path runtimeDir;
    // The kernel's list of sound cards ("cards" inside it) and the device nodes.
    std::filesystem::path procAsound = "/proc/asound";
    std::filesystem::path devSnd = "/dev/snd";
    std::filesystem::path devDsp = "/dev/dsp";

    // The probe of this process's environment and machine.
    static AudioOutputProbe FromSystem();

    // True when any of the above names a way to sound.
    bool OutputLikely() const;
};

} // namespace engine
