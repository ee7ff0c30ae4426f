/*
 * Builds immutable clips from float samples or WAV bytes and keeps those loaded by path in a
 * process-wide cache. Load looks in the cache, then locates and reads the file, and passes its
 * bytes through FromWav to Create, where the shape is checked. The cache is guarded by one mutex,
 * which is not held during file reading and decoding.
 */
#include "engine/audio/AudioClip.h"

#include "engine/io/Resources.h"
#include "engine/audio/WavLoader.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace engine {

namespace {
std::mutex cacheMutex;
// The transparent comparator lets Load search with a string_view without building a string.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
// What only the cache still holds goes with Resources::UnloadUnusedAssets.
[[maybe_unused]] const int unusedDropper = Resources::RegisterCache([] {
    // A use count of 1 means the map is the sole owner. The lock stops Load from handing out
    // another reference between the check and the erase.
    std::lock_guard lock(cacheMutex);
    return static_cast<size_t>(std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; }));
});
} // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency, std::vector<float> samples)
{
    // The channel test comes first, which keeps the modulo from dividing by zero. Six samples in
    // two channels make three frames; no samples at all make a valid clip of length 0.
    if ((channels != 1 && channels != 2) || frequency <= 0 || samples.size() % static_cast<size_t>(channels) != 0)
        return nullptr;
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->frames_ = static_cast<int64_t>(samples.size() / static_cast<size_t>(channels));
    clip->data_ = std::move(samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const std::vector<uint8_t>& bytes, std::string* error)
{
    auto wav = WavLoader::Parse(bytes, error);
    if (!wav)
        return nullptr;
    std::vector<float> samples(wav->samples.size());
    // Maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(wav->samples[i]) / 32768.0f;
    return Create(std::move(name), wav->channels, wav->sampleRate, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path, std::string* error)
{
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end())
            return it->second;
    }
    auto file = Resources::Locate(path, {".wav"});
    if (!file) {
        if (error)
            *error = "audio clip not found: " + std::string(path);
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error)
            *error = "cannot read audio clip: " + std::string(path);
        return nullptr;
    }
    std::string reason;
    auto slash = path.rfind('/');
    // The clip is named after the last path segment: "SFX/Jump" gives "Jump".
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    auto clip = FromWav(std::move(name), bytes, &reason);
    if (!clip) {
        if (error)
            *error = std::string(path) + ": " + reason;
        return nullptr;
    }
    // Set before the clip is shared through the cache, since the field codec writes this path back
    // out.
    clip->resourcePath_ = std::string(path);
    std::lock_guard lock(cacheMutex);
    // Two threads may have decoded the same path at once. emplace keeps the entry that got there
    // first, and both callers return that one.
    auto [it, inserted] = cache.emplace(std::string(path), clip);
    return it->second;
}

void FieldCodec<AudioClipRef>::Read(const nlohmann::ordered_json& v, AudioClipRef& out, FieldReadContext&)
{
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string())
        throw FieldError("expected an audio clip's resource path or null, got " + detail::JsonKind(v));
    std::string error;
    // A failed load leaves out null before the throw, whereas a value of the wrong type leaves it
    // unchanged.
    out = AudioClip::Load(v.get<std::string>(), &error);
    if (!out)
        throw FieldError(error);
}

void AudioClip::ClearCache()
{
    // Clips still held elsewhere stay alive, but the next Load of their path makes a new object.
    std::lock_guard lock(cacheMutex);
    cache.clear();
}

} // namespace engine
