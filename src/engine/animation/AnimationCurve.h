#pragma once

#include "engine/scene/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A float value over time: keys with in and out tangents, evaluated as a
// cubic Hermite spline between neighbouring keys, with wrap modes before the
// first and after the last key. An infinite tangent makes a step: the value
// holds until the next key.
class AnimationCurve {
public:
    enum class WrapMode {
        Clamp = 0,   // hold the end key's value
        Loop = 1,    // repeat the keyed range
        PingPong = 2 // repeat it forwards and backwards
    };

    struct Keyframe {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = 0.0f;  // slope arriving at the key
        float outTangent = 0.0f; // slope leaving the key

        Keyframe() = default;
        Keyframe(float t, float v, float in = 0.0f, float out = 0.0f) : time(t), value(v), inTangent(in), outTangent(out) {}
        bool operator==(const Keyframe&) const = default;
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both ends: a smooth S from start to end.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // 0 for an empty curve; the key's value for a single key.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    size_t length() const { return keys_.size(); }
    // Inserts a key in time order; a key at an existing time replaces it.
    // Returns its index.
    size_t AddKey(const Keyframe& key);
    void RemoveKey(size_t index);
    void SetKeys(std::vector<Keyframe> keys);

    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;

    // JSON: {"keys": [{"time", "value", "inTangent", "outTangent"} or
    // [time, value, inTangent, outTangent], ...], "preWrapMode": "Clamp",
    // "postWrapMode": "Loop"}; a bare array of keys is accepted too.
    static std::optional<AnimationCurve> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    nlohmann::ordered_json ToJson() const;
    // A curve data asset among the packaged resources.
    static std::optional<AnimationCurve> Load(std::string_view path, std::string* error = nullptr);

    bool operator==(const AnimationCurve&) const = default;

private:
    float EvaluateInside(float time) const;

    std::vector<Keyframe> keys_;
};

// Curve fields of templates: the curve's JSON in place, or the resource path
// of a curve asset.
template <>
struct FieldCodec<AnimationCurve> {
    static std::string TypeName() { return "curve"; }
    static void Read(const nlohmann::ordered_json& v, AnimationCurve& out, FieldReadContext&);
    static nlohmann::ordered_json Write(const AnimationCurve& v, const FieldWriteContext&) { return v.ToJson(); }
    static void Copy(const AnimationCurve& from, AnimationCurve& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
