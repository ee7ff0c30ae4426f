#pragma once

#include "engine/base/Color.h"

#include "engine/scene/FieldCodec.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A colour over 0..1: colour keys and alpha keys, each blended between
// neighbouring keys (Blend) or held at the next key (Fixed). Outside the
// first and last key the end keys hold. Without keys it is opaque white.
class Gradient {
public:
    enum class Mode { Blend = 0, Fixed = 1 };

    struct ColorKey {
        Color color;
        float time = 0.0f;
        bool operator==(const ColorKey&) const = default;
    };
    struct AlphaKey {
        float alpha = 1.0f;
        float time = 0.0f;
        bool operator==(const AlphaKey&) const = default;
    };

    Gradient() = default;
    Gradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys, Mode mode = Mode::Blend);
    // A two-key gradient from one colour (with its alpha) to another.
    static Gradient FromTo(const Color& from, const Color& to);

    // time is held within 0..1.
    Color Evaluate(float time) const;

    // Keys are kept in time order.
    void SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
    const std::vector<ColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<AlphaKey>& alphaKeys() const { return alphaKeys_; }

    Mode mode = Mode::Blend;

    // JSON: {"mode": "Blend" | "Fixed", "colorKeys": [{"time", "color": [r, g, b] or "#RRGGBB"}],
    // "alphaKeys": [{"time", "alpha"}]}; channels 0..1.
    static std::optional<Gradient> FromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    nlohmann::ordered_json ToJson() const;
    static std::optional<Gradient> Load(std::string_view path, std::string* error = nullptr);

    bool operator==(const Gradient&) const = default;

private:
    std::vector<ColorKey> colorKeys_;
    std::vector<AlphaKey> alphaKeys_;
};

// Gradient fields of templates: the gradient's JSON in place, or the
// resource path of a gradient asset.
template <>
struct FieldCodec<Gradient> {
    static std::string TypeName() { return "gradient"; }
    static void Read(const nlohmann::ordered_json& v, Gradient& out, FieldReadContext&);
    static nlohmann::ordered_json Write(const Gradient& v, const FieldWriteContext&) { return v.ToJson(); }
    static void Copy(const Gradient& from, Gradient& to, const FieldCloneContext&) { to = from; }
};

} // namespace engine
