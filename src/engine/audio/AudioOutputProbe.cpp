/*
 * Guesses whether sound output exists from environment variables and the file system. FromSystem
 * fills a probe from the environment, and OutputLikely then tries its fields in turn, stopping at
 * the first hint. A lookup that fails counts as no hint rather than as an error.
 */
#include "engine/audio/AudioOutputProbe.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace engine {

namespace {

std::string Environment(const char* name)
{
    // Unset and empty variables both give an empty string, which OutputLikely reads as no hint.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// The kernel lists one card per entry, each starting with its number; a
// machine without cards says so in words.
bool ListsACard(const std::filesystem::path& cards)
{
    std::ifstream in(cards);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view s = line;
        // Card numbers may be padded on the left: " 0 [" counts as a card, a line opening with a
        // dash does not.
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        if (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front())))
            return true;
    }
    return false;
}

bool HoldsAPcmNode(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
    // Errors end the scan with false instead of throwing. Only pcm names count, since timer or
    // sequencer nodes can exist without a card.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("pcm"))
            return true;
    return false;
}

} // namespace

AudioOutputProbe AudioOutputProbe::FromSystem()
{
    AudioOutputProbe probe;
    probe.audioDriver = Environment("SDL_AUDIODRIVER");
    probe.pulseServer = Environment("PULSE_SERVER");
    probe.runtimeDir = Environment("XDG_RUNTIME_DIR");
    return probe;
}

bool AudioOutputProbe::OutputLikely() const
{
    if (!audioDriver.empty() || !pulseServer.empty())
        return true;
    if (!runtimeDir.empty() && (Exists(runtimeDir / "pulse" / "native") || Exists(runtimeDir / "pipewire-0")))
        return true;
    if (!procAsound.empty() && ListsACard(procAsound / "cards"))
        return true;
    return HoldsAPcmNode(devSnd) || Exists(devDsp);
}

} // namespace engine
