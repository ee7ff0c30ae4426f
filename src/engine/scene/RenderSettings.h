#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Color.h"

namespace engine {

class Material;

// The scene-wide render settings the renderer reads each frame: fog and
// ambient light. A scene template may set them ("renderSettings": {...} with
// these field names; colours as [r, g, b(, a)] or "#RRGGBB(AA)"); game code
// (themes) changes them in place. Main thread only.
struct RenderSettings {
    enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
    enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3 };

    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;

    AmbientMode ambientMode = AmbientMode::Skybox;
    Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float ambientIntensity = 1.0f;

    // The sky cameras clearing to the skybox draw: a material of the shader
    // "Custom/Skybox" (set by game code, not read from templates); none
    // leaves them on their clear colour.
    std::shared_ptr<Material> skybox;

    // The settings in force.
    static RenderSettings& Current();
    // Back to the defaults above.
    static void ResetCurrent();

    // Applies the fields present in `json`; false (nothing changed) on a bad
    // or unknown field, the reason in *error.
    bool LoadJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    nlohmann::ordered_json ToJson() const;

    bool operator==(const RenderSettings&) const = default;
};

} // namespace engine
