#pragma once

#include "engine/scene/FieldCodec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A sound held in memory: interleaved float samples in [-1, 1] at its own
// sample rate, one or two channels. Clips are immutable once made and shared
// between sources (the mixer reads them on the audio thread).
class AudioClip {
public:
    // A clip from samples (channels per frame, interleaved); nullptr when the
    // shape is invalid (no channels, not 1 or 2 channels, rate <= 0, or a
    // sample count that is not a whole number of frames).
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency, std::vector<float> samples);
    // A clip from the bytes of a WAV file; nullptr with the reason in *error.
    static std::shared_ptr<AudioClip> FromWav(std::string name, const std::vector<uint8_t>& bytes,
                                              std::string* error = nullptr);
    // A packaged WAV resource by path without extension
    // ("Korvan/Base/Audio/SFX/Jump"). Loaded clips are kept, so every load
    // of one path gives the same clip. nullptr when missing or damaged.
    static std::shared_ptr<AudioClip> Load(std::string_view path, std::string* error = nullptr);
    // Forgets the kept clips (tests, content reload).
    static void ClearCache();

    const std::string& name() const { return name_; }
    // The packaged resource it was loaded from; empty for clips made in code.
    const std::string& resourcePath() const { return resourcePath_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Frames (one sample per channel each).
    int64_t samples() const { return frames_; }
    // Seconds.
    float length() const { return frequency_ > 0 ? static_cast<float>(static_cast<double>(frames_) / frequency_) : 0.0f; }
    const std::vector<float>& data() const { return data_; }

    // Sample of a channel at a frame; 0 outside the clip.
    float Sample(int64_t frame, int channel) const
    {
        if (frame < 0 || frame >= frames_)
            return 0.0f;
        return data_[static_cast<size_t>(frame * channels_ + (channel % channels_))];
    }

private:
    AudioClip() = default;

    std::string name_;
    std::string resourcePath_;
    int channels_ = 1;
    int frequency_ = 0;
    int64_t frames_ = 0;
    std::vector<float> data_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// Clip fields of templates: the clip's resource path, or null.
template <>
struct FieldCodec<AudioClipRef> {
    static std::string TypeName() { return "audio clip"; }
    static void Read(const nlohmann::ordered_json& v, AudioClipRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const AudioClipRef& v, const FieldWriteContext&)
    {
        if (!v || v->resourcePath().empty())
            return nullptr;
        return v->resourcePath();
    }
    static void Copy(const AudioClipRef& from, AudioClipRef& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
