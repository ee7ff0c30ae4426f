#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/base/Color.h"

namespace engine {
class FieldReadContext;
}

namespace korvan {

// The look and logic of a whole course: the logic states its grammars run
// with, fog, ambient light and the sun. Themes are data assets gathered in
// the theme set (ThemeInfoSet); exactly one is current at a time, chosen on
// first use from the player's stored preference. Main thread only.
//
// Asset format (JSON, every field optional):
//   {"type": "ThemeInfo", "name": "...", "stateFlags": ["Snow"],
//    "fogColor": [r, g, b(, a)] or "#RRGGBB(AA)", "fogStart": 75, "fogEnd": 350,
//    "ambientSkyColor": ..., "ambientEquatorColor": ..., "ambientGroundColor": ...,
//    "overrideLighting": false, "lightRotation": [x, y, z], "lightColor": ...,
//    "lightIntensity": 1.03}
class ThemeInfo {
public:
    // The local setting that holds the player's theme preference.
    static constexpr const char* THEME_INDEX_KEY = "ThemeIndex";

    virtual ~ThemeInfo() = default;

    // ---- process-wide state ----
    // A theme index that wins over the stored preference when 0 or more.
    static int themeOverride;
    // Upper bound (exclusive) of a random theme choice; 1 when unset.
    static std::function<int()> GetRandomThemeRange;
    // Maps a randomly chosen index.
    static std::function<int(int)> OverrideThemeIndex;

    // The current theme, chosen on first use (EnsureInit); nullptr only
    // while the theme set cannot be loaded or holds no theme.
    static ThemeInfo* current();
    // The index of the current theme (chosen first when there is none yet).
    static int currentIndex();
    // The same as SetTheme: the index and the current theme always agree.
    static void SetCurrentIndex(int index) { SetTheme(index); }
    // Makes the theme at that index of the theme set current. An index
    // outside the set changes nothing (a recording may name a theme this
    // build does not have).
    static void SetTheme(int index);
    // Chooses the first current theme when there is none yet.
    static void EnsureInit();
    // themeOverride when 0 or more, else the stored preference (default 0).
    static int GetThemePreference();
    static void SetThemePreference(int index);
    static void SetRandomTheme();
    // Forgets the current theme (tests: the next use chooses again from the
    // preference, as a new program run would). The override and the hooks stay.
    static void ResetCurrent();

    // ---- the asset ----
    // The asset's name (the theme's bake cache is named after it).
    std::string name;
    std::vector<std::string> stateFlags;
    engine::Color fogColor{71.0f / 255.0f, 111.0f / 255.0f, 64.0f / 255.0f, 1.0f};
    float fogStart = 75.0f;
    float fogEnd = 350.0f;
    engine::Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    engine::Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    engine::Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    bool overrideLighting = false;
    // Euler degrees.
    glm::vec3 lightRotation{-26.72953f, -63.81067f, 56.5094f};
    engine::Color lightColor = engine::Color::White();
    float lightIntensity = 1.03f;

    // True when one of stateFlags is exactly stateName (case-sensitive).
    bool GetState(std::string_view stateName) const;
    // The renderer's fog colour, start and end distance become the theme's.
    virtual void ApplyFogSettings() const;
    // The renderer's ambient sky, equator and ground colours become the theme's.
    void ApplyAmbientLightSettings() const;

    // Reads the asset's fields from JSON; false with the reason (naming the
    // field) on a bad value or an unknown field. Fields not present keep
    // their values.
    bool LoadJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
    // The asset type written in the "type" field.
    virtual std::string_view TypeName() const { return "ThemeInfo"; }

protected:
    // Reads one field; false when the key is not a field of this type.
    // Throws engine::FieldError for a bad value.
    virtual bool ReadField(const std::string& key, const nlohmann::ordered_json& value,
                           engine::FieldReadContext& ctx);

private:
    friend class ThemeInfoSet;
    // The theme set is going away: the current theme is bound again by index
    // from the next set loaded.
    static void Unbind() { current_ = nullptr; }

    static ThemeInfo* current_;
    static int currentIndex_;
    // A theme has been chosen in this program run.
    static bool chosen_;
};

} // namespace korvan
