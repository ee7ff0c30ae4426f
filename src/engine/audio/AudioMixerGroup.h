#pragma once

#include "engine/scene/FieldCodec.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// An output group of the mixer: every source routed to it is scaled by its
// volume and silenced while it is muted. Groups are shared by reference;
// their settings may change on the main thread while the audio thread mixes.
class AudioMixerGroup {
public:
    explicit AudioMixerGroup(std::string name) : name_(std::move(name)) {}

    // The process-wide group of that name, made on first use ("Master",
    // "Music", "SFX"...). An empty name gives nullptr (no group).
    static std::shared_ptr<AudioMixerGroup> Named(std::string_view name);

    const std::string& name() const { return name_; }

    float volume() const { return volume_.load(std::memory_order_relaxed); }
    // Linear gain, held within 0..1.
    void SetVolume(float v) { volume_.store(v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v), std::memory_order_relaxed); }

    bool mute() const { return mute_.load(std::memory_order_relaxed); }
    void SetMute(bool m) { mute_.store(m, std::memory_order_relaxed); }

    // The gain a source of this group gets.
    float Gain() const { return mute() ? 0.0f : volume(); }

private:
    std::string name_;
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> mute_{false};
};

using AudioMixerGroupRef = std::shared_ptr<AudioMixerGroup>;

// Group fields of templates: the group's name, or null.
template <>
struct FieldCodec<AudioMixerGroupRef> {
    static std::string TypeName() { return "mixer group"; }
    static void Read(const nlohmann::ordered_json& v, AudioMixerGroupRef& out, FieldReadContext&)
    {
        if (v.is_null()) {
            out.reset();
            return;
        }
        if (!v.is_string())
            throw FieldError("expected a mixer group name or null, got " + detail::JsonKind(v));
        out = AudioMixerGroup::Named(v.get<std::string>());
    }
    static nlohmann::ordered_json Write(const AudioMixerGroupRef& v, const FieldWriteContext&)
    {
        return v ? nlohmann::ordered_json(v->name()) : nlohmann::ordered_json(nullptr);
    }
    static void Copy(const AudioMixerGroupRef& from, AudioMixerGroupRef& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
